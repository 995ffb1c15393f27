// The print commands saved as PDF through the print preview's "存为PDF" and
// the front end's PDF writer: the information sheet of an asset with many
// accessories repeats its form on every page, and the label carries its QR
// picture; both read back exactly as they show (a Latin number keeps its
// digits, 用人门 are no radicals). Read back with poppler's pdftotext and
// pdfimages.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "host/services/w_dw_print_preview.h"
#include "pdf_text.h"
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
  add_asset("NB-002", {{"p_name", "用人门禁机"}, {"p_savedepartment", "生产部"}});
  add_accessories("NB-002", 40);
  host::gs_company = "某某机械有限公司";
  select_asset("NB-002");
  pdf_ = data_folder() / "sheet.pdf";

  post_and_run("ue_print_one");
  ASSERT_EQ(previewed_.size(), 1u);
  EXPECT_EQ(previewed_[0].rows, 40);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"已保存为PDF文件：" + pdf_.string()});
  EXPECT_EQ(ui().last("GetFileSaveName")->args[2], "固定资产详情单.pdf") << "the name the dialog offers";
  ASSERT_TRUE(fs::exists(pdf_));

  const QString text = ui_test::pdf_text(pdf_.string());
  if (text.isNull()) GTEST_SKIP() << "pdftotext is not installed: the pages were not read back";
  EXPECT_FALSE(ui_test::has_radicals(text)) << text.toStdString();
  QStringList pages = text.split(QChar('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  for (int page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    for (const char* header : {"某某机械有限公司", "固定资产详情单", "资产编号：", "NB-002", "用人门禁机", "生产部"})
      EXPECT_TRUE(pages[page].contains(QString::fromUtf8(header))) << header;
  }
  for (int i = 1; i <= 40; ++i) {
    const QString name = QString::fromUtf8("附件%1").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(text.count(name), 1) << name.toStdString();
  }
  const std::vector<std::string> shown = ui_test::printed_texts(*sheet().dw_print_one);
  ASSERT_GT(shown.size(), 40u) << "each accessory row's texts";
  for (const std::string& s : shown) EXPECT_TRUE(text.contains(QString::fromStdString(s))) << s;
}

TEST_P(PrintCommandsPdf, LabelCarriesItsQrPictureAndItsTexts) {
  add_asset("ZC/0001", {{"p_name", "激光打印机"},
                        {"p_maxyear", "5"},
                        {"p_savedepartment", "门卫室"},
                        {"p_useperson", "用户甲"},
                        {"p_usedate", "2023-04-05"}});
  select_asset("ZC/0001");
  pdf_ = data_folder() / "label.pdf";

  post_and_run("ue_print_label_one");
  ASSERT_TRUE(fs::exists(data_folder() / "photo" / "ZC%2F0001.bmp"));
  ASSERT_TRUE(fs::exists(pdf_));
  // The label is named after the sheet that prints it, not its control.
  EXPECT_EQ(ui().last("GetFileSaveName")->args[2], std::string(fa_test::kRegisterKey) + ".pdf");

  const QString images = run_tool("pdfimages", {QStringLiteral("-list"), QString::fromStdString(pdf_.string())});
  if (images.isNull()) GTEST_SKIP() << "pdfimages is not installed: the picture was not looked for";
  // Two heading lines, then one line per image.
  const QStringList lines = images.split(QChar('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << images.toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral("image"))) << images.toStdString();

  const QString text = ui_test::pdf_text(pdf_.string());
  EXPECT_FALSE(ui_test::has_radicals(text)) << text.toStdString();
  const std::vector<std::string> shown = ui_test::printed_texts(*sheet().dw_print_label_one);
  EXPECT_EQ(shown.size(), 12u);
  for (const std::string& s : shown) EXPECT_TRUE(text.contains(QString::fromStdString(s))) << s << "\n" << text.toStdString();
}

FA_INSTANTIATE_ON_ENGINES(PrintCommandsPdf);

}  // namespace
