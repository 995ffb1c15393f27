// Printing: the QR label of one asset laid out by its definition and written
// as a PDF page that carries the picture and the texts.
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <filesystem>
#include <vector>

#include "host/services/w_dw_print_preview.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/datawindow.h"
#include "ui/dw_painter.h"
#include "ui/page_view.h"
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

  const QString text = pdf_text(pdf);
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the page's texts were not read back";
  for (const char* expected : {"资产编号：", "资产名称：", "激光打印机", "使用年限：5", "2024-03-01", "ZC-0001"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n" << text.toStdString();
}

TEST_F(PrintTest, GridPrintRepeatsItsHeaderOnEveryPage) {
  // The asset list is wider than the page and printed smaller: enough rows
  // for several pages all the same.
  for (int i = 1; i <= 600; ++i)
    ASSERT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name) values (?, ?)",
                             {rt::Value("P" + std::to_string(1000 + i)), rt::Value("资产" + std::to_string(i))}),
              0);
  rt::DataStore list("d_product_fixed");
  list.SetTransObject(sqlca_);
  ASSERT_EQ(list.Retrieve(), 600);
  const auto pdf = folder() / "list.pdf";
  ASSERT_EQ(ui::print_to_pdf(list, pdf.string()), 1);
  const int pages = page_count(read(pdf));
  EXPECT_GE(pages, 3);

  const QString text = pdf_text(pdf);
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the pages' texts were not read back";
  EXPECT_EQ(text.count(QStringLiteral("资产名称")), pages);
  for (const char* name : {"资产1\n", "资产300\n", "资产600\n"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
}

// The depreciation list is far wider than a page: it is printed smaller and
// whole, its last columns and the summary included.
TEST_F(PrintTest, AListWiderThanThePageIsPrintedWholeAtItsWidth) {
  ASSERT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name, p_total, p_content4) "
                           "values ('W1', '宽表资产', 1234.5, '末列备注')"),
            0);
  rt::DataStore list("d_product_fixed_report_old");
  list.SetTransObject(sqlca_);
  ASSERT_EQ(list.Retrieve(), 1);
  const QSizeF a4(794 - 40, 1123 - 40);
  const ui::PageLayout pages(list, a4);
  EXPECT_LT(pages.fit(), 1.0);
  EXPECT_NEAR(pages.printable().width() * pages.fit(), a4.width(), 0.01);
  EXPECT_NEAR(pages.printable().width(), ui::LayoutPainter(list).layout_width(), 0.01);

  const auto pdf = folder() / "wide.pdf";
  ASSERT_EQ(ui::print_to_pdf(list, pdf.string()), 1);
  EXPECT_EQ(page_count(read(pdf)), 1);
  const QString text = pdf_text(pdf);
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the page's texts were not read back";
  for (const char* expected : {"资产编号", "累计折旧", "本月折旧", "备注4", "宽表资产", "末列备注", "合计"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n" << text.toStdString();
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

// A list in pixels: a 25-pixel header, 20-pixel rows, a 30-pixel summary
// and a 10-pixel footer.
const rt::DwDefinition& d_test_pages() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_pages";
    d.style = Style::Grid;
    d.units = Units::Pixels;
    d.bands = {.header = 25, .detail = 20, .summary = 30, .footer = 10};
    d.columns = {char_column("p_name", 20).at(4, 2, 200, 16)};
    d.objects = {text("p_name_t", "名称").band(Band::Header).at(4, 4, 200, 16),
                 text("total_t", "合计").band(Band::Summary).at(4, 4, 200, 16)};
    return d;
  }();
  return def;
}

TEST(PageLayout, PagesHoldWhatFitsUnderTheHeaderAndTheSummaryFollowsWhereItFits) {
  // 235 pixels: the footer leaves 225, the header 200, room for ten rows.
  const QSizeF printable(500, 235);
  struct Case {
    int rows;
    std::vector<std::array<long, 3>> pages;  // first row, last row, summary (1)
  };
  const Case cases[] = {
      {0, {{1, 0, 1}}},
      {8, {{1, 8, 1}}},                             // 185 + 30 fits
      {9, {{1, 9, 0}, {10, 9, 1}}},                 // 205 + 30 does not: a page of its own
      {10, {{1, 10, 0}, {11, 10, 1}}},
      {25, {{1, 10, 0}, {11, 20, 0}, {21, 25, 1}}},
  };
  for (const Case& c : cases) {
    rt::DataStore list;
    list.set_definition(d_test_pages());
    for (int i = 1; i <= c.rows; ++i) list.SetItem(list.InsertRow(0), "p_name", rt::Value("资产" + std::to_string(i)));
    const ui::PageLayout pages(list, printable);
    ASSERT_EQ(pages.count(), static_cast<int>(c.pages.size())) << c.rows << " rows";
    for (int i = 0; i < pages.count(); ++i) {
      const ui::PageLayout::Page page = pages.page(i);
      const auto& want = c.pages[static_cast<std::size_t>(i)];
      EXPECT_EQ(page.first, want[0]) << c.rows << " rows, page " << i + 1;
      EXPECT_EQ(page.last, want[1]) << c.rows << " rows, page " << i + 1;
      EXPECT_EQ(page.summary, want[2] == 1) << c.rows << " rows, page " << i + 1;
    }
  }
}

class w_preview : public rt::Window {
 public:
  w_preview() {
    set_class_name("w_preview");
    Kind = rt::WindowType::Child;
    Width = 4000;
    Height = 3000;
    dw_1 = add_control<rt::DataWindow>("dw_1");
    dw_1->Resize(3900, 2900);
    dw_1->DataObject = "d_test_pages";
  }
  rt::DataWindow* dw_1;
};

TEST_F(PrintTest, PreviewShowsOnScreenThePagesThePrintHas) {
  rt::dw::register_definition("d_test_pages", &d_test_pages);
  auto* w = rt::Open<w_preview>();
  for (int i = 1; i <= 120; ++i) w->dw_1->SetItem(w->dw_1->InsertRow(0), "p_name", rt::Value("资产" + std::to_string(i)));
  const auto pdf = folder() / "preview.pdf";
  ASSERT_EQ(ui::print_to_pdf(*w->dw_1, pdf.string()), 1);
  const int printed = page_count(read(pdf));
  ASSERT_GE(printed, 2);

  ASSERT_EQ(w->dw_1->Modify("DataWindow.Print.Preview=yes"), "");
  auto* canvas = find<QWidget>(qt_ui_.renderer().window_widget(*w), "dw_1_pages");
  ASSERT_NE(canvas, nullptr);
  // Sheets of paper on a grey ground, one under the other: counted down a
  // line near their right edge, where the list leaves them blank.
  const QImage shown = canvas->grab().toImage();
  int sheets = 0;
  bool on_sheet = false;
  for (int y = 0; y < shown.height(); ++y) {
    const bool white = shown.pixelColor(shown.width() - 20, y) == QColor(Qt::white);
    if (white && !on_sheet) ++sheets;
    on_sheet = white;
  }
  EXPECT_EQ(sheets, printed);

  // More rows: the pages are laid out again.
  for (int i = 121; i <= 240; ++i) w->dw_1->SetItem(w->dw_1->InsertRow(0), "p_name", rt::Value("资产" + std::to_string(i)));
  EXPECT_GT(canvas->height(), shown.height() * 3 / 2);

  // The Ui's preview shows the same pages, and the same first page.
  ASSERT_EQ(ui::print_to_pdf(*w->dw_1, pdf.string()), 1);
  const int printed_now = page_count(read(pdf));
  int previewed = 0;
  QImage first_page, first_on_screen;
  later([&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* pages = dynamic_cast<ui::PageView*>(dialog->findChild<QWidget*>(QStringLiteral("pages")));
    ASSERT_NE(pages, nullptr);
    previewed = pages->page_count();
    first_page = pages->grab(pages->page_rect(0)).toImage();
    first_on_screen = canvas->grab(pages->page_rect(0)).toImage();
    dialog->close();
  });
  EXPECT_EQ(rt::Application::current().ui().print_preview(*w->dw_1, "print"), rt::Ui::kPreviewClosed);
  EXPECT_EQ(previewed, printed_now);
  EXPECT_FALSE(first_page.isNull());
  EXPECT_EQ(first_page, first_on_screen);
}

// The print command as the user meets it: the page preview on top of the
// print window. The preview's 打印 offers the print under the window's title,
// and closing the preview, or saving the PDF file from it, ends the command:
// no window is left behind to take the next clicks.
TEST_F(PrintTest, ThePagePreviewCarriesThePrintsNameAndClosingItEndsThePrintCommand) {
  rt::dw::register_definition("d_test_pages", &d_test_pages);
  host::set_pdf_writer([](rt::Object& view, const std::string& path) {
    return ui::print_to_pdf(dynamic_cast<rt::DataView&>(view), path);
  });
  auto* w = rt::Open<w_preview>();
  w->Title = "固定资产/管理";
  w->dw_1->SetItem(w->dw_1->InsertRow(0), "p_name", rt::Value("资产1"));
  const auto pdf = folder() / "saved.pdf";
  const auto pdf_name = QString::fromStdString(pdf.string());

  auto button = [](QWidget* dialog, const char* text) -> QPushButton* {
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
  };
  for (const char* end_with : {"关闭(&C)", "存为PDF(&F)"}) {
    SCOPED_TRACE(end_with);
    QString offered_name, title;
    QPointer<QDialog> preview;
    bool window_left_open = false;
    bool checked = false;
    bool returned = false;
    // Once the preview is gone, the user answers the PDF file's dialogs;
    // then nothing modal may be left.
    std::function<void()> after_preview = [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (preview != nullptr) return later(after_preview);
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(pdf_name);
        static_cast<QDialog*>(files)->accept();
        return later(after_preview);
      }
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->accept();
        return later(after_preview);
      }
      window_left_open = modal != nullptr;
      if (modal != nullptr) modal->close();  // the test's way out
      checked = true;
    };
    // The print window opens, then the page preview on top of it.
    std::function<void()> in_preview = [&] {
      if (returned) {  // the command ended without a preview
        checked = true;
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal->objectName() != QStringLiteral("print_preview")) return later(in_preview);
      preview = qobject_cast<QDialog*>(modal);
      ASSERT_NE(preview, nullptr);
      title = preview->windowTitle();
      later([&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered_name = dialog->printer()->docName();
        dialog->reject();
      });
      button(preview, "打印(&P)")->click();
      later(after_preview);
      button(preview, end_with)->click();
    };
    later(in_preview);
    rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(*w->dw_1));
    returned = true;
    while (!checked) QApplication::processEvents();
    EXPECT_EQ(title, QStringLiteral("固定资产/管理"));
    EXPECT_EQ(offered_name, QStringLiteral("固定资产_管理.pdf")) << "the print's own name, offered as a file name";
    EXPECT_FALSE(window_left_open);
  }
  EXPECT_TRUE(read(pdf).startsWith("%PDF"));
  host::set_pdf_writer({});
}

}  // namespace
