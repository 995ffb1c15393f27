// Printing: the QR label of one asset laid out by its definition and written
// as a PDF page that carries the picture and the texts.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>

#include "runtime/dataview/datastore.h"
#include "ui/dw_painter.h"
#include "ui_fixture.h"

namespace {

class PrintTest : public ui_test::UiTest {
 protected:
  std::filesystem::path folder() const { return db_->folder(); }

  // A label store of one asset whose picture points at a bitmap on disk.
  std::unique_ptr<rt::DataStore> label_of(const char* id) {
    EXPECT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name, p_savedepartment, p_maxyear, p_usedate) "
                             "values (?, '激光打印机', '行政部', 5, '2024-03-01')",
                             {rt::Value(id)}),
              0);
    QImage code(120, 120, QImage::Format_RGB32);
    code.fill(Qt::white);
    for (int y = 0; y < 120; y += 20)
      for (int x = (y / 20) % 2 * 20; x < 120; x += 40)
        for (int dy = 0; dy < 20; ++dy)
          for (int dx = 0; dx < 20; ++dx) code.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    const auto bmp = folder() / "photo" / (std::string(id) + ".bmp");
    std::filesystem::create_directories(bmp.parent_path());
    EXPECT_TRUE(code.save(QString::fromStdString(bmp.string()), "BMP"));
    auto store = std::make_unique<rt::DataStore>("d_product_fixed_print_label_one");
    store->SetTransObject(sqlca_);
    EXPECT_EQ(store->Retrieve(std::string(id)), 1);
    // The module writes its paths with "\": the front end reads them anyway.
    std::string path = bmp.string();
    for (char& ch : path)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(store->set_attribute("p_1", "filename", path), "");
    return store;
  }

  static QByteArray read(const std::filesystem::path& p) {
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static int page_count(const QByteArray& pdf) {
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
  }

  // The page's text, when poppler's pdftotext is installed.
  static QString pdf_text(const std::filesystem::path& p) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess proc;
    proc.start(tool, {QString::fromStdString(p.string()), QStringLiteral("-")});
    proc.waitForFinished(20000);
    return QString::fromUtf8(proc.readAllStandardOutput());
  }
};

TEST_F(PrintTest, LabelOfOneAssetPrintsToAPdfPageWithItsPictureAndTexts) {
  auto store = label_of("ZC-0001");
  const auto pdf = folder() / "label.pdf";
  ASSERT_EQ(ui::print_to_pdf(*store, pdf.string()), 1);
  const QByteArray bytes = read(pdf);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_GT(bytes.size(), 2000);
  EXPECT_TRUE(bytes.contains("/Subtype /Image")) << "the QR picture is on the page";
  EXPECT_TRUE(bytes.contains("/Font")) << "the texts are on the page";
  EXPECT_EQ(page_count(bytes), 1);

  // Read back with NFKC: the CJK fonts' glyphs may come out as their Kangxi
  // radical twins (U+2F64 for 用).
  const QString text = pdf_text(pdf).normalized(QString::NormalizationForm_KC);
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the page's texts were not read back";
  for (const char* expected : {"资产编号：", "资产名称：", "激光打印机", "使用年限：5", "2024-03-01"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC))) << expected << " in\n" << text.toStdString();
}

TEST_F(PrintTest, GridPrintRepeatsItsHeaderOnEveryPage) {
  for (int i = 1; i <= 150; ++i)
    ASSERT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name) values (?, ?)",
                             {rt::Value("P" + std::to_string(1000 + i)), rt::Value("资产" + std::to_string(i))}),
              0);
  rt::DataStore list("d_product_fixed");
  list.SetTransObject(sqlca_);
  ASSERT_EQ(list.Retrieve(), 150);
  const auto pdf = folder() / "list.pdf";
  ASSERT_EQ(ui::print_to_pdf(list, pdf.string()), 1);
  const int pages = page_count(read(pdf));
  EXPECT_GE(pages, 3);

  const QString text = pdf_text(pdf);
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the pages' texts were not read back";
  EXPECT_EQ(text.count(QStringLiteral("资产名称")), pages);
  for (const char* name : {"资产1\n", "资产75\n", "资产150\n"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
}

TEST_F(PrintTest, LabelStylePlacesLabelsAcrossAndDownEachPage) {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "labels";
    d.style = Style::Label;
    d.units = Units::Pixels;
    d.bands = {.detail = 100};
    d.label = {.width = 300, .height = 100, .across = 2, .down = 2, .gap_x = 10, .gap_y = 10};
    d.columns = {char_column("p_id", 50).at(4, 4, 200, 20)};
    return d;
  }();
  struct Case {
    int rows;
    int pages;
  };
  for (const Case c : {Case{4, 1}, Case{5, 2}, Case{9, 3}}) {
    rt::DataStore labels;
    labels.set_definition(def);
    for (int i = 1; i <= c.rows; ++i) labels.SetItem(labels.InsertRow(0), "p_id", rt::Value("L" + std::to_string(i)));
    const auto pdf = folder() / ("labels" + std::to_string(c.rows) + ".pdf");
    ASSERT_EQ(ui::print_to_pdf(labels, pdf.string()), 1);
    EXPECT_EQ(page_count(read(pdf)), c.pages) << c.rows << " labels, two across and two down";
  }
}

TEST_F(PrintTest, PrintThroughTheUiWritesTheChosenFile) {
  auto store = label_of("ZC-0002");
  const auto pdf = folder() / "job.pdf";
  qt_ui_.set_print_file(pdf.string());
  EXPECT_EQ(rt::Application::current().ui().print(*store), 1);
  EXPECT_TRUE(read(pdf).startsWith("%PDF"));
  // Not a data view: nothing to print.
  rt::Window plain;
  EXPECT_EQ(rt::Application::current().ui().print(plain), -1);
}

}  // namespace
