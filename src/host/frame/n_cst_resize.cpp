// The resize service (see n_cst_resize.h).
#include "host/frame/n_cst_resize.h"

#include <algorithm>
#include <string_view>

#include "runtime/core/window.h"

namespace host {

namespace {

bool percent(long p) { return p >= 0 && p <= 100; }

}  // namespace

n_cst_resize::n_cst_resize(rt::Window& owner) : owner_(owner) {
  // The watch reports every property change of the owner, but only Width and Height call follow.
  // The token is kept so the destructor can unwatch, because the callback captures this.
  watch_token_ = owner_.watch([this](rt::Object&, const rt::Change& change) {
    if (change.property == std::string_view("Width") || change.property == std::string_view("Height")) follow();
  });
}

n_cst_resize::~n_cst_resize() { owner_.unwatch(watch_token_); }

int n_cst_resize::of_register(rt::Control& control, long move_x, long move_y, long scale_width,
                              long scale_height) {
  // Any one percentage outside 0..100 rejects the whole registration. The first registration made
  // while no design size is set takes the window's present size as the design size.
  if (!percent(move_x) || !percent(move_y) || !percent(scale_width) || !percent(scale_height)) return -1;
  if (!have_design_) of_setorigsize(owner_.Width, owner_.Height);
  // The design place and the last-set place both start at the control's present place, so the
  // first resize sees no change from elsewhere.
  Entry e{rt::ObjectRef<rt::Control>(control),
          control.X,
          control.Y,
          control.Width,
          control.Height,
          move_x,
          move_y,
          scale_width,
          scale_height,
          control.X,
          control.Y,
          control.Width,
          control.Height};
  // A control that is already registered is overwritten in its slot, keeping its order, so
  // duplicates never pile up.
  for (auto& x : entries_) {
    if (x.control.get() == &control) {
      x = e;
      return 1;
    }
  }
  entries_.push_back(e);
  return 1;
}

int n_cst_resize::of_register(rt::Control* control, long move_x, long move_y, long scale_width,
                              long scale_height) {
  return control == nullptr ? -1 : of_register(*control, move_x, move_y, scale_width, scale_height);
}

int n_cst_resize::of_unregister(rt::Control& control) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return e.control.get() == &control; });
  // 1 when an entry was removed, -1 when the control was not registered.
  return entries_.size() < before ? 1 : -1;
}

int n_cst_resize::of_setorigsize(long width, long height) {
  if (width < 0 || height < 0) return -1;
  design_width_ = width;
  design_height_ = height;
  have_design_ = true;
  return 1;
}

int n_cst_resize::of_resize(long width, long height) {
  // resizing_ makes a call that arrives while the loop below is setting controls return -1 instead
  // of nesting.
  if (!have_design_ || resizing_) return -1;
  resizing_ = true;
  const long dw = width - design_width_;
  const long dh = height - design_height_;
  // Entries whose control is gone are dropped first, so every control left in the loop can be
  // dereferenced.
  std::erase_if(entries_, [](const Entry& e) { return !e.control; });
  for (Entry& e : entries_) {
    rt::Control* c = e.control.get();
    // A gap between the control's present place and the place set last came from elsewhere, and it
    // is added to the design place so that change stays. Example: x 80 was set to 100, the user
    // drags it to 130, and x becomes 110.
    e.x += c->X - e.set_x;
    e.y += c->Y - e.set_y;
    e.width += c->Width - e.set_width;
    e.height += c->Height - e.set_height;
    // Example: design width 800 and window width 1000 give dw 200. move_x 50 adds 100 to x, and a
    // design width of 300 with scale_width 100 becomes 500. Division truncates toward zero, so dw
    // -3 at 50% gives -1. Width and height never drop below 0.
    e.set_x = e.x + dw * e.move_x / 100;
    e.set_y = e.y + dh * e.move_y / 100;
    e.set_width = std::max(0L, e.width + dw * e.scale_width / 100);
    e.set_height = std::max(0L, e.height + dh * e.scale_height / 100);
    c->X = e.set_x;
    c->Y = e.set_y;
    c->Width = e.set_width;
    c->Height = e.set_height;
  }
  resizing_ = false;
  return 1;
}

std::size_t n_cst_resize::registered_count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const Entry& e) { return static_cast<bool>(e.control); }));
}

void n_cst_resize::follow() {
  // It acts only once a design size exists and something is registered; a -1 from of_resize is
  // ignored.
  if (have_design_ && !entries_.empty()) of_resize(owner_.Width, owner_.Height);
}

}  // namespace host
