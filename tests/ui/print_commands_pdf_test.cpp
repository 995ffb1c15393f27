// The print commands saved as PDF through the print preview's "存为PDF" and
// the front end's PDF writer: the information sheet of an asset with many
// accessories repeats its form on every page, and the label carries its QR
// picture. Read back with poppler's pdftotext and pdfimages.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "host/services/w_dw_print_preview.h"
#include "runtime/dataview/dataview.h"
#include "support/print_sheet.h"
#include "ui/dw_painter.h"

namespace {

namespace fs = std::filesystem;

class PrintCommandsPdf : public fa_test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The writer the program installs.
    host::set_pdf_writer([](rt::Object& view, const std::string& path) {
      auto* dv = dynamic_cast<rt::DataView*>(&view);
      return dv != nullptr ? ui::print_to_pdf(*dv, path) : -1;
    });
    // The user presses "存为PDF" in the preview and names the file.
    in_preview_ = [this](host::w_dw_print_preview& preview, rt::DataWindow&) {
      ui().answer_file({1, pdf_.string(), pdf_.filename().string()});
      preview.cb_pdf->TriggerEvent("clicked");
    };
  }
  void TearDown() override {
    host::set_pdf_writer({});
    PrintTest::TearDown();
  }

  // A poppler tool's output, or a null string when the tool is not installed.
  static QString run_tool(const char* tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty()) return {};
    QProcess proc;
    proc.start(program, args);
    proc.waitForFinished(30000);
    return QString::fromUtf8(proc.readAllStandardOutput());
  }

  fs::path pdf_;
};

TEST_P(PrintCommandsPdf, SheetOfFortyAccessoriesRepeatsTheAssetsFormOnEveryPage) {
  // The number starts with Chinese: Qt's PDF text layer drops digits that
  // follow Latin letters in the CJK font (the page shows them), so a Latin
  // number could not be read back.
  add_asset("固资0040", {{"p_name", "数控机床"}, {"p_savedepartment", "生产部"}});
  add_accessories("固资0040", 40);
  host::gs_company = "某某机械有限公司";
  select_asset("固资0040");
  pdf_ = data_folder() / "sheet.pdf";

  post_and_run("ue_print_one");
  ASSERT_EQ(previewed_.size(), 1u);
  EXPECT_EQ(previewed_[0].rows, 40);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"已保存为PDF文件：" + pdf_.string()});
  EXPECT_EQ(ui().last("GetFileSaveName")->args[2], "固定资产详情单.pdf") << "the name the dialog offers";
  ASSERT_TRUE(fs::exists(pdf_));

  // The CJK fonts' glyphs may read back as their Kangxi radical twins: NFKC.
  const QString text = run_tool("pdftotext", {QString::fromStdString(pdf_.string()), QStringLiteral("-")})
                           .normalized(QString::NormalizationForm_KC);
  if (text.isNull()) GTEST_SKIP() << "pdftotext is not installed: the pages were not read back";
  QStringList pages = text.split(QChar('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  auto nfkc = [](const char* s) { return QString::fromUtf8(s).normalized(QString::NormalizationForm_KC); };
  for (int page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    for (const char* header : {"某某机械有限公司", "固定资产详情单", "资产编号：", "固资0040", "数控机床", "生产部"})
      EXPECT_TRUE(pages[page].contains(nfkc(header))) << header;
  }
  for (int i = 1; i <= 40; ++i) {
    const QString name = nfkc((std::string("附件") + (i < 10 ? "0" : "") + std::to_string(i)).c_str());
    EXPECT_EQ(text.count(name), 1) << name.toStdString();
  }
}

TEST_P(PrintCommandsPdf, LabelCarriesItsQrPicture) {
  add_asset("ZC/0001", {{"p_name", "激光打印机"}, {"p_maxyear", "5"}});
  select_asset("ZC/0001");
  pdf_ = data_folder() / "label.pdf";

  post_and_run("ue_print_label_one");
  ASSERT_TRUE(fs::exists(data_folder() / "photo" / "ZC%2F0001.bmp"));
  ASSERT_TRUE(fs::exists(pdf_));

  const QString images = run_tool("pdfimages", {QStringLiteral("-list"), QString::fromStdString(pdf_.string())});
  if (images.isNull()) GTEST_SKIP() << "pdfimages is not installed: the picture was not looked for";
  // Two heading lines, then one line per image.
  const QStringList lines = images.split(QChar('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << images.toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral("image"))) << images.toStdString();

  const QString text = run_tool("pdftotext", {QString::fromStdString(pdf_.string()), QStringLiteral("-")})
                           .normalized(QString::NormalizationForm_KC);
  EXPECT_TRUE(text.contains(QString::fromUtf8("激光打印机").normalized(QString::NormalizationForm_KC)))
      << text.toStdString();
}

FA_INSTANTIATE_ON_ENGINES(PrintCommandsPdf);

}  // namespace
