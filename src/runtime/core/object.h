// Objects and events: the base of every window, control, menu, data view and
// non-visual object of the runtime.
//
// An object has a class name (the chain of its classes, most derived last), a
// name, a parent and an event table by name. Children are owned by their
// parent, in the order they were added. A class extends an event with `on`:
// its handler runs after the ancestor's, and when a handler fails (throws
// ScriptError) the rest of the chain does not run. `override_event` replaces
// the ancestor's handlers instead.
//
// `TriggerEvent` runs an event now and is a dispatch boundary: a ScriptError
// (a failed late-bound call, a missing object) ends that event only; it is
// reported through the application's error hook and the call answers -1.
// `PostEvent` queues the event on the application's single FIFO queue.
//
// Objects never delete each other directly while scripts may still run on
// them: closing a window or a user object moves it to the application's
// graveyard, emptied when the outermost dispatch returns. `ObjectRef` is a
// weak reference that finds out whether its object still exists.
//
// This file must never depend on windows, controls or the Ui: it is the layer
// they all stand on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace rt {

class Object;

// Ends the running event at its dispatch boundary, never the program.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void throw_script_error(const std::string& what);

// A reference that a script uses: throws ScriptError when it is null, as the
// runtime's "null object reference" ends the script.
template <class T>
T& require(T* p, std::string_view what = "object") {
  if (p == nullptr) throw_script_error("Null object reference: " + std::string(what));
  return *p;
}

// The arguments of an event: values, and an object where the event names one
// (the drag source of `dragdrop`, for instance).
struct EventArgs {
  std::vector<Value> values;
  Object* object = nullptr;

  EventArgs() = default;
  EventArgs(std::initializer_list<Value> v, Object* o = nullptr) : values(v), object(o) {}
  explicit EventArgs(std::vector<Value> v, Object* o = nullptr) : values(std::move(v)), object(o) {}

  std::size_t size() const { return values.size(); }
  // The argument at `i` (0-based); a null value past the end.
  const Value& at(std::size_t i) const;
  // The argument as a long / a text; 0 or "" when missing or null.
  long long_at(std::size_t i) const;
  std::string text_at(std::size_t i) const;
};

using EventHandler = std::function<long(const EventArgs&)>;
using FunctionHandler = std::function<Value(const EventArgs&)>;

// The runtime's object types, as TypeOf answers them.
enum class ObjectType {
  NonVisualObject,
  Window,
  Menu,
  CommandButton,
  StaticText,
  SingleLineEdit,
  MultiLineEdit,
  CheckBox,
  DropDownListBox,
  Picture,
  GroupBox,
  UserObject,
  Tab,
  TreeView,
  DataWindow,
  DataStore,
};

// What changed on an object, for a front end that redraws it.
struct Change {
  std::string_view property;  // "Visible", "Text", "Items", ...
  long item = 0;              // a tree item's handle, a list index, or 0
};
using ChangeObserver = std::function<void(Object&, const Change&)>;

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Identity -------------------------------------------------------------
  std::uint64_t id() const { return id_; }
  // The most derived class name; "" when no class set one.
  const std::string& ClassName() const;
  // True when `name` is this object's class or one of its ancestors.
  bool inherits_from(std::string_view class_name) const;
  virtual ObjectType TypeOf() const { return ObjectType::NonVisualObject; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  Object* GetParent() const { return parent_; }

  // Children -------------------------------------------------------------
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  // The child of that name (letter case ignored), or null.
  Object* child(std::string_view name) const;
  // A descendant by a dotted path of names ("tab_1.append.cb_add"), or null.
  Object* find(std::string_view path) const;
  // As find, typed; throws ScriptError when missing or of another class.
  template <class T>
  T& get(std::string_view path) const {
    auto* t = dynamic_cast<T*>(find(path));
    if (t == nullptr) throw_script_error("No such object: " + std::string(path));
    return *t;
  }

  // Events ---------------------------------------------------------------
  // Appends a handler to the event: it runs after those the ancestors added.
  // The callable takes `const EventArgs&` or nothing, and returns a long,
  // something convertible to long, or nothing (then 0).
  template <class F>
  void on(std::string_view event, F&& handler) {
    add_handler(event, wrap_handler(std::forward<F>(handler)), false);
  }
  // Replaces every handler the ancestors gave the event.
  template <class F>
  void override_event(std::string_view event, F&& handler) {
    add_handler(event, wrap_handler(std::forward<F>(handler)), true);
  }
  bool has_event(std::string_view event) const;

  // Runs the event now; its result is the last handler's. -1 when the object
  // has no such event (no error), when a handler fails, or when the object
  // belongs to a closed window.
  long TriggerEvent(std::string_view event, const EventArgs& args = {});
  // Queues the event behind the ones already queued. 1 when queued, -1 when
  // the object has no such event.
  int PostEvent(std::string_view event, EventArgs args = {});

  // Late-bound functions ---------------------------------------------------
  void add_function(std::string_view name, FunctionHandler fn);
  // Calls an object function by name; a missing one throws ScriptError.
  Value Dynamic(std::string_view name, const EventArgs& args = {});

  // Change notification ----------------------------------------------------
  int watch(ChangeObserver observer);
  void unwatch(int token);
  void notify_changed(std::string_view property, long item = 0);

  // Lifetime ---------------------------------------------------------------
  // True once this object or a container of it has been closed: it takes no
  // more events and is destroyed when the running scripts have ended.
  bool is_closed() const;

  // The live object with that id, or null.
  static Object* lookup(std::uint64_t id);

 protected:
  // Each class of a hierarchy names itself in its constructor.
  void set_class_name(std::string name) { class_chain_.push_back(std::move(name)); }
  void mark_closed() { closed_ = true; }

  // Creates a child owned by this object, appended to its children.
  template <class T, class... A>
  T* add_child(std::string name, A&&... args) {
    auto obj = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = obj.get();
    adopt(std::move(obj), std::move(name));
    return raw;
  }
  void adopt(std::unique_ptr<Object> child, std::string name);
  // Removes a child from this object and hands it to the graveyard.
  void release_child(Object& child);

 private:
  template <class F>
  static EventHandler wrap_handler(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn&, const EventArgs&>) {
      using R = std::invoke_result_t<Fn&, const EventArgs&>;
      if constexpr (std::is_void_v<R>) {
        return [f = Fn(std::forward<F>(f))](const EventArgs& a) mutable -> long { f(a); return 0; };
      } else {
        return [f = Fn(std::forward<F>(f))](const EventArgs& a) mutable -> long { return static_cast<long>(f(a)); };
      }
    } else {
      static_assert(std::is_invocable_v<Fn&>, "an event handler takes (const EventArgs&) or nothing");
      using R = std::invoke_result_t<Fn&>;
      if constexpr (std::is_void_v<R>) {
        return [f = Fn(std::forward<F>(f))](const EventArgs&) mutable -> long { f(); return 0; };
      } else {
        return [f = Fn(std::forward<F>(f))](const EventArgs&) mutable -> long { return static_cast<long>(f()); };
      }
    }
  }
  void add_handler(std::string_view event, EventHandler h, bool replace);

  std::uint64_t id_;
  std::vector<std::string> class_chain_;
  std::string name_;
  Object* parent_ = nullptr;
  bool closed_ = false;
  std::vector<std::unique_ptr<Object>> children_;
  std::map<std::string, std::vector<EventHandler>, std::less<>> events_;
  std::map<std::string, FunctionHandler, std::less<>> functions_;
  std::vector<std::pair<int, ChangeObserver>> observers_;
  int next_token_ = 1;
};

// A property of an object that tells the object's observers when it changes:
// `cb_2->Enabled = false;` reads like the script and lets a front end redraw.
template <class T>
class Property {
 public:
  Property(Object* owner, const char* name, T initial = T{}) : owner_(owner), name_(name), value_(std::move(initial)) {}
  Property(const Property&) = delete;

  Property& operator=(const T& v) {
    if (!(value_ == v)) {
      value_ = v;
      owner_->notify_changed(name_);
    }
    return *this;
  }
  template <class U>
    requires(std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Property>)
  Property& operator=(U&& v) {
    return *this = T(std::forward<U>(v));
  }
  Property& operator=(const Property& other) { return *this = other.value_; }

  const T& get() const { return value_; }
  const T& operator()() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the runtime's property

  friend bool operator==(const Property& p, const T& v) { return p.value_ == v; }

 private:
  Object* owner_;
  const char* name_;
  T value_;
};

// A weak reference: answers null once its object has been destroyed or
// closed, so a script holding a window reference can test whether it is valid.
template <class T = Object>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(T* obj) : id_(obj ? obj->id() : 0) {}  // NOLINT
  ObjectRef(T& obj) : id_(obj.id()) {}             // NOLINT

  T* get() const {
    Object* o = id_ ? Object::lookup(id_) : nullptr;
    if (o == nullptr || o->is_closed()) return nullptr;
    return dynamic_cast<T*>(o);
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &require(get(), "reference"); }
  T& operator*() const { return require(get(), "reference"); }
  void reset() { id_ = 0; }

 private:
  std::uint64_t id_ = 0;
};

// The runtime's `create` of a non-visual object (a data store, a service, a
// menu instance): builds it and runs its `constructor` event.
template <class T, class... A>
std::unique_ptr<T> create(A&&... args) {
  auto obj = std::make_unique<T>(std::forward<A>(args)...);
  obj->TriggerEvent("constructor");
  return obj;
}

}  // namespace rt
