// The resize service `n_cst_resize`: controls registered with it follow the
// size of their window.
//
// Each control is registered with four percentages: how much of the window's
// growth in width it moves right (move x), how much of the growth in height
// it moves down (move y), and how much of each it grows (scale width, scale
// height). A tree in the left column registers (0, 0, 0, 100), a list that
// fills the rest (0, 0, 100, 100), a photo in the lower right corner
// (100, 100, 0, 0). Controls inside tab pages work the same way, with their
// own positions.
//
// The window's size when the first control registers is the design size, and
// each control's position and size at its registration is its design place;
// every later size of the window is measured against them, so shrinking back
// restores the design. A control moved or resized since by someone else (the
// user dragging a panel by its title bar, a script) keeps that change: its
// design place shifts by as much. The service follows the window by watching
// its Width and Height, which the front end sets; of_resize does the same by
// hand.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/core/controls.h"
#include "runtime/core/object.h"

namespace rt {
class Window;
}

namespace host {

class n_cst_resize {
 public:
  explicit n_cst_resize(rt::Window& owner);
  ~n_cst_resize();
  n_cst_resize(const n_cst_resize&) = delete;
  n_cst_resize& operator=(const n_cst_resize&) = delete;

  // 1, or -1 for a null control or a percentage outside 0..100. Registering a
  // control again replaces its percentages and takes its present place as its
  // design place.
  int of_register(rt::Control& control, long move_x, long move_y, long scale_width, long scale_height);
  int of_register(rt::Control* control, long move_x, long move_y, long scale_width, long scale_height);
  int of_unregister(rt::Control& control);
  // Sets the design size by hand (before or after registrations).
  int of_setorigsize(long width, long height);
  // Lays the registered controls out for the window size given.
  int of_resize(long width, long height);

  std::size_t registered_count() const;

 private:
  struct Entry {
    rt::ObjectRef<rt::Control> control;
    long x, y, width, height;  // the design place
    long move_x, move_y, scale_width, scale_height;
    long set_x, set_y, set_width, set_height;  // the place the service gave it last
  };
  void follow();

  rt::Window& owner_;
  int watch_token_ = 0;
  bool have_design_ = false;
  long design_width_ = 0;
  long design_height_ = 0;
  bool resizing_ = false;
  std::vector<Entry> entries_;
};

}  // namespace host
