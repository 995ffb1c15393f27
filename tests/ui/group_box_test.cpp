// A group box as the runtime draws it: the frame's top line runs through the
// middle of the title, so a label placed just under the title (as the
// module's windows place their help texts) is not crossed by the line.
#include <QGroupBox>
#include <QImage>

#include "ui_fixture.h"

namespace {

class w_boxed : public rt::Window {
 public:
  w_boxed() {
    set_class_name("w_boxed");
    Kind = rt::WindowType::Child;
    Width = 2000;
    Height = 800;
    gb_1 = add_control<rt::GroupBox>("gb_1");
    gb_1->Text = " 帮助说明 ";
    gb_1->Move(40, 40);
    gb_1->Resize(1800, 600);
  }
  rt::GroupBox* gb_1;
};

class GroupBoxTest : public ui_test::UiTest {};

TEST_F(GroupBoxTest, TheTopLineRunsThroughTheTitleNotBelowIt) {
  auto* w = rt::Open<w_boxed>();
  auto* box = find<QGroupBox>(qt_ui_.renderer().window_widget(*w), "gb_1");
  ASSERT_NE(box, nullptr);
  const QImage image = box->grab().toImage();
  const int line_height = box->fontMetrics().height();
  const QColor background = image.pixelColor(image.width() / 2, image.height() / 2);
  const auto row_has_line = [&](int y) {
    for (int x = image.width() / 2; x < image.width() - 10; ++x)
      if (image.pixelColor(x, y) != background) return true;
    return false;
  };
  bool line_in_title_band = false;
  for (int y = 0; y < line_height; ++y) line_in_title_band = line_in_title_band || row_has_line(y);
  EXPECT_TRUE(line_in_title_band);
  // The first text line under the title starts a line height below the top.
  for (int y = line_height; y < line_height + 6; ++y) EXPECT_FALSE(row_has_line(y)) << "row " << y;
}

}  // namespace
