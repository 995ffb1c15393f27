// Objects and events: registry of live objects, event chains and dispatch.
//
// The registry maps ids to live objects so that queued events and weak
// references never touch a destroyed object. It is never freed: objects that
// outlive main() (a default application) may still unregister from it.
#include "runtime/core/object.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/core/application.h"
#include "runtime/values/text_util.h"

namespace rt {

namespace {

std::unordered_map<std::uint64_t, Object*>& registry() {
  static auto* r = new std::unordered_map<std::uint64_t, Object*>();
  return *r;
}

std::uint64_t next_id() {
  static std::uint64_t n = 0;
  return ++n;
}

// Event and function names are matched without regard to ASCII letter case,
// and the runtime's enumerated form ("Clicked!") names the same event.
std::string key_of(std::string_view name) {
  if (!name.empty() && name.back() == '!') name.remove_suffix(1);
  return dw::to_lower(name);
}

}  // namespace

void throw_script_error(const std::string& what) { throw ScriptError(what); }

// EventArgs ------------------------------------------------------------------

const Value& EventArgs::at(std::size_t i) const {
  static const Value null_value;
  return i < values.size() ? values[i] : null_value;
}

long EventArgs::long_at(std::size_t i) const {
  const Value& v = at(i);
  return v.is_null() ? 0 : static_cast<long>(v.to_long());
}

std::string EventArgs::text_at(std::size_t i) const {
  const Value& v = at(i);
  return v.is_null() ? std::string() : v.to_text();
}

// Object ---------------------------------------------------------------------

Object::Object() : id_(next_id()) { registry()[id_] = this; }

Object::~Object() {
  registry().erase(id_);
  // Children go first, last added first, while this object still exists.
  while (!children_.empty()) children_.pop_back();
}

Object* Object::lookup(std::uint64_t id) {
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : it->second;
}

const std::string& Object::ClassName() const {
  static const std::string empty;
  return class_chain_.empty() ? empty : class_chain_.back();
}

bool Object::inherits_from(std::string_view class_name) const {
  return std::any_of(class_chain_.begin(), class_chain_.end(),
                     [&](const std::string& c) { return dw::iequals(c, class_name); });
}

Object* Object::child(std::string_view name) const {
  for (const auto& c : children_)
    if (dw::iequals(c->name_, name)) return c.get();
  return nullptr;
}

Object* Object::find(std::string_view path) const {
  const Object* o = this;
  while (!path.empty() && o != nullptr) {
    std::size_t dot = path.find('.');
    std::string_view part = path.substr(0, dot);
    o = o->child(part);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return const_cast<Object*>(o);
}

void Object::adopt(std::unique_ptr<Object> child, std::string name) {
  child->name_ = std::move(name);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void Object::release_child(Object& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return;
  std::unique_ptr<Object> owned = std::move(*it);
  children_.erase(it);
  owned->closed_ = true;
  owned->parent_ = nullptr;
  Application::current().bury(std::move(owned));
}

bool Object::is_closed() const {
  for (const Object* o = this; o != nullptr; o = o->parent_)
    if (o->closed_) return true;
  return false;
}

// Events -----------------------------------------------------------------------

void Object::add_handler(std::string_view event, EventHandler h, bool replace) {
  auto& chain = events_[key_of(event)];
  if (replace) chain.clear();
  chain.push_back(std::move(h));
}

bool Object::has_event(std::string_view event) const {
  auto it = events_.find(key_of(event));
  return it != events_.end() && !it->second.empty();
}

long Object::TriggerEvent(std::string_view event, const EventArgs& args) {
  if (is_closed()) return -1;
  auto it = events_.find(key_of(event));
  if (it == events_.end() || it->second.empty()) return -1;
  Application& app = Application::current();
  Application::DispatchScope scope;
  const std::string key = it->first;
  long result = 0;
  try {
    // The chain is looked up again on every step: a handler may add to it.
    for (std::size_t i = 0;; ++i) {
      auto chain = events_.find(key);
      if (chain == events_.end() || i >= chain->second.size()) break;
      EventHandler h = chain->second[i];
      result = h(args);
    }
  } catch (const std::logic_error&) {
    throw;  // a programmer's error, not a script's
  } catch (const std::exception& e) {
    app.report_script_error({e.what(), ClassName(), name_, std::string(event)});
    return -1;
  }
  return result;
}

int Object::PostEvent(std::string_view event, EventArgs args) {
  if (!has_event(event)) return -1;
  Application::current().post(*this, event, std::move(args));
  return 1;
}

// Functions ----------------------------------------------------------------------

void Object::add_function(std::string_view name, FunctionHandler fn) { functions_[key_of(name)] = std::move(fn); }

Value Object::Dynamic(std::string_view name, const EventArgs& args) {
  auto it = functions_.find(key_of(name));
  if (it == functions_.end())
    throw_script_error("Function " + std::string(name) + " not found on " + ClassName() + " " + name_);
  FunctionHandler fn = it->second;
  return fn(args);
}

// Observers ------------------------------------------------------------------------

int Object::watch(ChangeObserver observer) {
  int token = next_token_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void Object::unwatch(int token) {
  std::erase_if(observers_, [&](const auto& p) { return p.first == token; });
}

void Object::notify_changed(std::string_view property, long item) {
  if (observers_.empty()) return;
  auto copy = observers_;  // an observer may unwatch itself
  for (auto& [token, fn] : copy) fn(*this, Change{property, item});
}

}  // namespace rt
