// Modify and Describe: the attributes of a view's objects by name.
//
// Each attribute binds to a field of the view's working copy of its layout.
// Modify reads every modification of its string first and applies them only
// when all are valid, so a bad item changes nothing. Attributes that the
// runtime lets an expression drive ("background.color", "visible",
// "protect", ...) take "default~texpression".
#include <functional>

#include "runtime/dataview/dataview.h"
#include "runtime/dataview/dataview_internal.h"
#include "runtime/dataview/modify_syntax.h"

namespace rt {

namespace {

using Apply = std::function<void()>;

struct Field {
  // Renders the bound value as the text Describe returns and attribute_value parses back.
  std::function<std::string()> get;
  // Checks `value` and, when valid, fills `apply`. Null for read-only.
  std::function<bool(const std::string& value, Apply& apply)> set;
  bool empty_is_unset = false;  // Describe answers "?" for an empty value
};

// Accepts only a trimmed, optionally signed run of decimal digits whose magnitude is at most
// 4294967295. For example, " -12 " gives -12, while "+", "", "1.5" and "4294967296" all fail.
bool parse_long_text(std::string_view s, long& out) {
  s = dw::trim(s);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The bound is checked after each digit, so v never grows past 4294967295 * 10 + 9 and the
    // long long cannot overflow.
    if (v > 4294967295LL) return false;
  }
  out = static_cast<long>(neg ? -v : v);
  return true;
}

// A number, or a constant expression such as rgb(255,0,0).
bool parse_number_value(std::string_view s, long& out) {
  // Plain integers take the fast path. Anything else is evaluated as an expression.
  if (parse_long_text(s, out)) return true;
  // This context knows no names and has no rows, so only constant expressions such as rgb(255,0,0)
  // can succeed. Any column or computed-field reference fails the lookup.
  struct NoRows : dw::ExpressionContext {
    bool lookup(std::string_view, long, Value&) const override { return false; }
    long row_count() const override { return 0; }
  } ctx;
  bool ok = false;
  Value v = dw::evaluate_expression(s, ctx, 0, &ok);
  // A result that is not a number, such as a string literal, is rejected.
  if (!ok || !v.is_number()) return false;
  out = static_cast<long>(v.to_long());
  return true;
}

// "1" and "0" must match exactly after trimming. "yes"/"no" and "true"/"false" match in any case.
// Anything else, such as "2" or "on", is rejected.
bool parse_bool_text(std::string_view s, bool& out) {
  s = dw::trim(s);
  if (s == "1" || dw::iequals(s, "yes") || dw::iequals(s, "true")) { out = true; return true; }
  if (s == "0" || dw::iequals(s, "no") || dw::iequals(s, "false")) { out = false; return true; }
  return false;
}

// Fields hold references into the view's working layout. Their setters only check the value and
// capture the parsed result in `apply`, so nothing is written until Modify runs every apply. The
// referenced column or object must therefore not move between binding and applying.
Field long_field(long& x) {
  return {[&x] { return std::to_string(x); },
          [&x](const std::string& v, Apply& a) {
            long n;
            if (!parse_number_value(v, n)) return false;
            a = [&x, n] { x = n; };
            return true;
          }};
}

// With allow_negative false, a value below zero is rejected at check time, before any apply
// exists. The setter takes a constant expression as well as a plain number.
Field int_field(int& x, bool allow_negative = true) {
  return {[&x] { return std::to_string(x); },
          [&x, allow_negative](const std::string& v, Apply& a) {
            long n;
            if (!parse_number_value(v, n) || (!allow_negative && n < 0)) return false;
            a = [&x, n] { x = static_cast<int>(n); };
            return true;
          }};
}

// Describe reads "1" or "0". Any spelling accepted by parse_bool_text may be written.
Field bool_field(bool& x) {
  return {[&x] { return std::string(x ? "1" : "0"); },
          [&x](const std::string& v, Apply& a) {
            bool b;
            if (!parse_bool_text(v, b)) return false;
            a = [&x, b] { x = b; };
            return true;
          }};
}

// Takes the same input as bool_field, but Describe answers "yes" or "no".
Field yes_no_field(bool& x) {
  Field f = bool_field(x);
  f.get = [&x] { return std::string(x ? "yes" : "no"); };
  return f;
}

// Every string is accepted, including an empty one. empty_is_unset only changes how Describe shows
// an empty value.
Field text_field(std::string& x, bool empty_is_unset = false) {
  Field f{[&x] { return x; },
          [&x](const std::string& v, Apply& a) {
            a = [&x, v] { x = v; };
            return true;
          }};
  f.empty_is_unset = empty_is_unset;
  return f;
}

// A null setter makes Modify reject any write to this attribute as a syntax error. Describe still
// reports the captured text.
Field read_only(std::string value) {
  return {[value] { return value; }, nullptr};
}

// Only a plain integer from 0 to 3 is accepted. Unlike the numeric fields, expressions are not
// allowed, because parse_long_text is used here instead of parse_number_value.
Field align_field(dw::Align& x) {
  return {[&x] { return std::to_string(static_cast<int>(x)); },
          [&x](const std::string& v, Apply& a) {
            long n;
            if (!parse_long_text(v, n) || n < 0 || n > 3) return false;
            a = [&x, n] { x = static_cast<dw::Align>(n); };
            return true;
          }};
}

// The mode is not stored separately; it is derived from the background color. Writing 1 stores
// kTransparent. Writing 0 turns a transparent color into kWhite and leaves any other color alone.
// For example, kTransparent with mode "0" becomes kWhite, and a colour of 255 with mode "0" stays
// 255.
Field background_mode_field(long& color) {
  return {[&color] { return std::string(color == dw::kTransparent ? "1" : "0"); },
          [&color](const std::string& v, Apply& a) {
            long n;
            if (!parse_long_text(v, n) || (n != 0 && n != 1)) return false;
            a = [&color, n] {
              if (n == 1) color = dw::kTransparent;
              else if (color == dw::kTransparent) color = dw::kWhite;
            };
            return true;
          }};
}

// The height is stored as a positive point size. A write of either sign stores its magnitude, and
// zero is refused. Writing "-9" or "9" stores 9, and Describe then answers "-9".
Field font_height_field(int& points) {
  // The runtime writes point sizes negative ("-9").
  return {[&points] { return std::to_string(-points); },
          [&points](const std::string& v, Apply& a) {
            long n;
            if (!parse_long_text(v, n) || n == 0) return false;
            a = [&points, n] { points = static_cast<int>(n < 0 ? -n : n); };
            return true;
          }};
}

// The trailing return covers values outside the listed enumerators, which the switch does not
// handle.
const char* band_name(dw::Band b) {
  switch (b) {
    case dw::Band::Header: return "header";
    case dw::Band::Detail: return "detail";
    case dw::Band::Summary: return "summary";
    case dw::Band::Footer: return "footer";
  }
  return "detail";
}

// Picture objects are reported as "bitmap", not by their enumerator name.
const char* object_type(dw::ObjectKind k) {
  switch (k) {
    case dw::ObjectKind::Text: return "text";
    case dw::ObjectKind::Compute: return "compute";
    case dw::ObjectKind::Line: return "line";
    case dw::ObjectKind::Rectangle: return "rectangle";
    case dw::ObjectKind::Ellipse: return "ellipse";
    case dw::ObjectKind::Picture: return "bitmap";
    case dw::ObjectKind::Report: return "report";
    case dw::ObjectKind::GroupBox: return "groupbox";
  }
  return "text";
}

// Only char and decimal carry their size. For example, a Char column of size 20 reads "char(20)".
std::string column_type_text(const dw::Column& c) {
  switch (c.type) {
    case dw::ColumnType::Char: return "char(" + std::to_string(c.size) + ")";
    case dw::ColumnType::Long: return "long";
    case dw::ColumnType::Decimal: return "decimal(" + std::to_string(c.size) + ")";
    case dw::ColumnType::Blob: return "blob";
  }
  return "char";
}

const char* edit_style_name(dw::EditKind k) {
  switch (k) {
    case dw::EditKind::Edit: return "edit";
    case dw::EditKind::EditMask: return "editmask";
    case dw::EditKind::DropDownList: return "ddlb";
    case dw::EditKind::DropDownDw: return "dddw";
    case dw::EditKind::RadioButtons: return "radiobuttons";
    case dw::EditKind::CheckBox: return "checkbox";
  }
  return "edit";
}

// The code table as the runtime writes it: "display~tdata/display~tdata/".
std::string codes_text(const std::vector<dw::CodeEntry>& codes) {
  // Every entry is followed by "/", the last one included. For example, {("Yes","Y")} gives
  // "Yes\tY/".
  std::string out;
  for (const auto& c : codes) out += c.display + "\t" + c.data + "/";
  return out;
}

// Splits on '/' and skips empty items, so a trailing slash or "//" adds nothing. An item without a
// tab uses the same text as both display and data. For example, "A\t1/B" gives (A,1) and (B,B).
// This reads back what codes_text writes.
std::vector<dw::CodeEntry> parse_codes(const std::string& v) {
  std::vector<dw::CodeEntry> out;
  size_t i = 0;
  while (i < v.size()) {
    size_t slash = v.find('/', i);
    std::string item = v.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    if (!item.empty()) {
      auto tab = item.find('\t');
      if (tab == std::string::npos) out.push_back({item, item});
      else out.push_back({item.substr(0, tab), item.substr(tab + 1)});
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  return out;
}

// Attributes an expression may drive.
bool expression_attribute(const std::string& attr) {
  // Names are compared exactly and case-sensitively, so callers must pass the lower-case spelling.
  static const char* names[] = {"x", "y", "width", "height", "visible", "color", "background.color",
                                "background.mode", "protect", "font.face", "font.height",
                                "font.weight", "font.italic", "font.underline", "pen.color",
                                "brush.color", "border", "x1", "y1", "x2", "y2", "pen.width"};
  for (const char* n : names)
    if (attr == n) return true;
  return false;
}

}  // namespace

// Records which thing a Modify or Describe item names: the view itself, a column (index into
// work_.columns), or a layout object (index into work_.objects).
struct DataView::AttributeTarget {
  enum Kind { None, View, ColumnObject, LayoutObject } kind = None;
  // Stays -1 for the view and for an unresolved target.
  int index = -1;
  std::string key;  // lower-case object name, for tags

  // The index is not checked. It is only valid for the matching kind and while the vectors keep
  // their size.
  dw::Column& column(DataView& v) const { return v.work_.columns[static_cast<size_t>(index)]; }
  dw::Object& object(DataView& v) const { return v.work_.objects[static_cast<size_t>(index)]; }

  // Returns where this target keeps its attribute expressions. It returns null for an unresolved
  // target.
  std::vector<dw::AttributeExpression>* expressions(DataView& v) const {
    if (kind == ColumnObject) return &column(v).expressions;
    if (kind == LayoutObject) return &object(v).expressions;
    if (kind == View) return &v.view_expressions_;
    return nullptr;
  }

  // Binds the attributes that columns and non-line layout objects share. `found` is cleared when
  // nothing matches, so the caller can try kind-specific names. background.color and
  // background.mode bind the same variable.
  static void common(Field& f, bool& found, const std::string& a, dw::Geometry& g, bool& visible,
                     long& color, long& background, dw::Font& font, dw::Align& align, int& border) {
    found = true;
    if (a == "x") f = int_field(g.x);
    else if (a == "y") f = int_field(g.y);
    else if (a == "width") f = int_field(g.width, false);
    else if (a == "height") f = int_field(g.height, false);
    else if (a == "visible") f = bool_field(visible);
    else if (a == "color") f = long_field(color);
    else if (a == "background.color") f = long_field(background);
    else if (a == "background.mode") f = background_mode_field(background);
    else if (a == "font.face") f = text_field(font.face);
    else if (a == "font.height") f = font_height_field(font.height);
    else if (a == "font.weight") f = int_field(font.weight, false);
    else if (a == "font.italic") f = bool_field(font.italic);
    else if (a == "font.underline") f = bool_field(font.underline);
    else if (a == "font.charset") f = int_field(font.charset, false);
    else if (a == "alignment") f = align_field(align);
    else if (a == "border") f = int_field(border, false);
    else if (a == "band") f = read_only(band_name(g.band));
    else found = false;
  }

  bool bind(DataView& v, const std::string& a, Field& f) const {
    // "tag" is checked before the kind, so every target, the view included, has a tag. Tags live
    // in tags_, keyed by the lower-case key rather than stored in the layout.
    if (a == "tag") {
      std::string k = key;
      f = text_field(v.tags_[k], true);
      return true;
    }
    switch (kind) {
      case View: return bind_view(v, a, f);
      case ColumnObject: return bind_column(v, a, f);
      case LayoutObject: return bind_object(v, a, f);
      default: return false;
    }
  }

  // Binds attributes of the view as a whole. Most of them write into the working definition, and a
  // few write into the view's own state.
  bool bind_view(DataView& v, const std::string& a, Field& f) const {
    dw::Definition& w = v.work_;
    if (a == "color") f = long_field(w.color);
    else if (a == "print.preview") f = yes_no_field(v.print_preview_);
    else if (a == "print.orientation") f = int_field(w.print.orientation, false);
    else if (a == "print.paper.size") f = int_field(w.print.paper_size, false);
    else if (a == "print.margin.left") f = int_field(w.print.margins.left, false);
    else if (a == "print.margin.right") f = int_field(w.print.margins.right, false);
    else if (a == "print.margin.top") f = int_field(w.print.margins.top, false);
    else if (a == "print.margin.bottom") f = int_field(w.print.margins.bottom, false);
    else if (a == "print.documentname") f = text_field(w.print.document_name);
    else if (a == "table.select") {
      f = text_field(w.select);
      // Wraps the text setter so that a blank select is refused. Any other text is stored
      // unchecked.
      auto plain = f.set;
      f.set = [plain](const std::string& value, Apply& ap) {
        return !dw::trim(value).empty() && plain(value, ap);
      };
    } else if (a == "table.filter") {
      // A blank filter is accepted and clears the filter. Non-blank text must parse as an
      // expression. An empty filter reads back as "?".
      f = {[&v] { return v.filter_text_.empty() ? std::string("?") : v.filter_text_; },
           [&v](const std::string& value, Apply& ap) {
             if (!dw::trim(value).empty() && !dw::Expression::parse(value)) return false;
             ap = [&v, value] { v.filter_text_ = value; };
             return true;
           }};
    } else if (a == "table.sort") {
      // Sort text is stored without any check. An empty sort reads back as "?".
      f = {[&v] { return v.sort_text_.empty() ? std::string("?") : v.sort_text_; },
           [&v](const std::string& value, Apply& ap) {
             ap = [&v, value] { v.sort_text_ = value; };
             return true;
           }};
    } else if (a == "table.updatetable") f = read_only(w.update_table.empty() ? "?" : w.update_table);
    else if (a == "readonly") f = yes_no_field(v.readonly_);
    else if (a == "zoom") f = int_field(v.zoom_, false);
    else if (a == "header.height") f = int_field(w.bands.header, false);
    else if (a == "detail.height") f = int_field(w.bands.detail, false);
    else if (a == "summary.height") f = int_field(w.bands.summary, false);
    else if (a == "footer.height") f = int_field(w.bands.footer, false);
    else if (a == "label.width") f = int_field(w.label.width, false);
    else if (a == "label.height") f = int_field(w.label.height, false);
    else if (a == "units") f = read_only(w.units == dw::Units::Pixels ? "1" : "0");
    else if (a == "processing") {
      // Grid reads 1, Label 2 and Composite 5. Every other style reads 0.
      const char* p = "0";
      if (w.style == dw::Style::Grid) p = "1";
      else if (w.style == dw::Style::Label) p = "2";
      else if (w.style == dw::Style::Composite) p = "5";
      f = read_only(p);
    } else if (a == "column.count") f = read_only(std::to_string(w.columns.size()));
    else if (a == "name") f = read_only(w.name);
    else if (a == "type") f = read_only("datawindow");
    else if (a == "bands") f = read_only("header\tdetail\tsummary\tfooter");
    else if (a == "objects") {
      // Lists placed columns first, then every layout object, separated by tabs. Unplaced columns
      // are left out.
      std::string names;
      for (const auto& c : w.columns)
        if (c.placed()) names += (names.empty() ? "" : "\t") + c.name;
      for (const auto& o : w.objects) names += (names.empty() ? "" : "\t") + o.name;
      f = read_only(names);
    } else return false;
    return true;
  }

  // The common attributes are tried first, so a column-specific name never shadows geometry,
  // colour or font.
  bool bind_column(DataView& v, const std::string& a, Field& f) const {
    dw::Column& c = column(v);
    dw::EditStyle& e = c.edit;
    bool found = false;
    common(f, found, a, c.geometry, c.visible, c.color, c.background_color, c.font, c.alignment, c.border);
    if (found) return true;
    // The index is copied so that setters built here keep it by value.
    const int col = index;
    if (a == "type") f = read_only("column");
    else if (a == "name") f = read_only(c.name);
    else if (a == "id") f = read_only(std::to_string(index + 1));
    else if (a == "coltype") f = read_only(column_type_text(c));
    else if (a == "dbname") {
      // Reads the column's own name while it has no other; writes db_name only.
      f = text_field(c.db_name);
      // Only the getter is replaced, so a written value still goes to db_name.
      f.get = [&c] { return c.db_name.empty() ? c.name : c.db_name; };
    }
    else if (a == "update") f = yes_no_field(c.is_updatable);
    else if (a == "key") f = yes_no_field(c.is_key);
    else if (a == "identity") f = read_only(c.is_identity ? "yes" : "no");
    else if (a == "initial") {
      // The new value is coerced to the column's type when Modify checks it. If coercion fails,
      // the item is refused. A null initial value reads back as "?".
      f = {[&c] { return c.initial.is_null() ? std::string("?") : c.initial.to_text(); },
           [&v, col, &c](const std::string& value, Apply& ap) {
             Value out;
             if (!v.coerce(col, Value(value), out)) return false;
             ap = [&c, out] { c.initial = out; };
             return true;
           }};
    } else if (a == "protect") f = bool_field(c.protect);
    else if (a == "tabsequence") f = int_field(c.tab_order, false);
    else if (a == "format") {
      f = text_field(c.format);
      // An empty format reads as "[general]". Writing "[general]" stores that literal text, not an
      // empty format.
      f.get = [&c] { return c.format.empty() ? std::string("[general]") : c.format; };
    } else if (a == "edit.limit") f = int_field(e.limit, false);
    else if (a == "edit.required") f = yes_no_field(e.required);
    else if (a == "edit.nilisnull") f = yes_no_field(e.null_if_empty);
    else if (a == "edit.displayonly") f = yes_no_field(e.display_only);
    else if (a == "edit.autohscroll") f = yes_no_field(e.auto_hscroll);
    else if (a == "edit.style") f = read_only(edit_style_name(e.kind));
    else if (a == "editmask.mask" || a == "edit.format") f = text_field(e.mask, true);
    else if (a == "dddw.name") {
      f = text_field(e.dddw_name, true);
      auto plain = f.set;
      // The text setter is wrapped so that applying also switches the edit kind to DropDownDw and
      // rebuilds the child view. inner runs first so that rebuild_child looks up the new name.
      f.set = [plain, &v, col, &e](const std::string& value, Apply& ap) {
        Apply inner;
        if (!plain(value, inner)) return false;
        ap = [inner, &v, col, &e] {
          inner();
          e.kind = dw::EditKind::DropDownDw;
          v.rebuild_child(col);
        };
        return true;
      };
    } else if (a == "dddw.displaycolumn") f = text_field(e.dddw_display, true);
    else if (a == "dddw.datacolumn") f = text_field(e.dddw_data, true);
    else if (a == "dddw.allowedit" || a == "ddlb.allowedit") f = yes_no_field(e.allow_edit);
    else if (a == "dddw.percentwidth") f = int_field(e.dddw_width_percent, false);
    else if (a == "values") {
      // Any text is accepted. It is parsed into entries when checked, so an empty string clears
      // the table, which then reads back as "?".
      f = {[&e] { return e.codes.empty() ? std::string("?") : codes_text(e.codes); },
           [&e](const std::string& value, Apply& ap) {
             auto codes = parse_codes(value);
             ap = [&e, codes] { e.codes = codes; };
             return true;
           }};
    } else if (a == "checkbox.on") f = text_field(e.on_value, true);
    else if (a == "checkbox.off") f = text_field(e.off_value, true);
    else if (a == "checkbox.text") f = text_field(e.checkbox_text);
    else if (a == "radiobuttons.columns") f = int_field(e.radio_columns, false);
    else return false;
    return true;
  }

  bool bind_object(DataView& v, const std::string& a, Field& f) const {
    dw::Object& o = object(v);
    // Lines have their own attribute set. x1 and y1 alias the geometry origin, and lines do not
    // take the common attributes such as width, color or font.
    if (o.kind == dw::ObjectKind::Line) {
      if (a == "x1") f = int_field(o.geometry.x);
      else if (a == "y1") f = int_field(o.geometry.y);
      else if (a == "x2") f = int_field(o.x2);
      else if (a == "y2") f = int_field(o.y2);
      else if (a == "pen.color") f = long_field(o.pen_color);
      else if (a == "pen.width") f = int_field(o.pen_width, false);
      else if (a == "visible") f = bool_field(o.visible);
      else if (a == "band") f = read_only(band_name(o.geometry.band));
      else if (a == "type") f = read_only("line");
      else if (a == "name") f = read_only(o.name);
      else return false;
      return true;
    }
    bool found = false;
    common(f, found, a, o.geometry, o.visible, o.color, o.background_color, o.font, o.alignment, o.border);
    if (found) return true;
    if (a == "type") { f = read_only(object_type(o.kind)); return true; }
    if (a == "name") { f = read_only(o.name); return true; }
    // Whatever the common attributes, type and name do not cover is looked up by object kind. An
    // unknown attribute for the kind returns false.
    switch (o.kind) {
      case dw::ObjectKind::Text:
      case dw::ObjectKind::GroupBox:
        if (a == "text") { f = text_field(o.text); return true; }
        return false;
      case dw::ObjectKind::Compute:
        if (a == "expression") {
          // The expression text is stored only if it parses.
          f = {[&o] { return o.text; },
               [&o](const std::string& value, Apply& ap) {
                 if (!dw::Expression::parse(value)) return false;
                 ap = [&o, value] { o.text = value; };
                 return true;
               }};
          return true;
        }
        if (a == "format") {
          f = text_field(o.format);
          f.get = [&o] { return o.format.empty() ? std::string("[general]") : o.format; };
          return true;
        }
        return false;
      case dw::ObjectKind::Rectangle:
      case dw::ObjectKind::Ellipse:
        if (a == "pen.color") { f = long_field(o.pen_color); return true; }
        if (a == "pen.width") { f = int_field(o.pen_width, false); return true; }
        if (a == "brush.color") { f = long_field(o.brush_color); return true; }
        return false;
      case dw::ObjectKind::Picture:
        // A picture's file name and a report's data object both live in the object's text.
        if (a == "filename") { f = text_field(o.text, true); return true; }
        return false;
      case dw::ObjectKind::Report:
        if (a == "dataobject") { f = read_only(o.text); return true; }
        if (a == "nest_arguments") {
          std::string args;
          // Arguments are joined with commas, so an empty list reads as "".
          for (const auto& x : o.arguments) args += (args.empty() ? "" : ",") + x;
          f = read_only(args);
          return true;
        }
        return false;
      default:
        return false;
    }
  }
};

// Resolves a name in a fixed order: "datawindow" in any case, then columns, then layout objects by
// case-insensitive name. The first match wins, so an object sharing a column's name is never
// reached. The view itself resolves only once a definition exists.
bool DataView::find_target(std::string_view object, AttributeTarget& t) const {
  t = AttributeTarget{};
  t.key = dw::to_lower(object);
  if (dw::iequals(object, "datawindow")) {
    t.kind = AttributeTarget::View;
    return has_definition_;
  }
  int c = column_index(ColumnRef(object));
  if (c >= 0) {
    t.kind = AttributeTarget::ColumnObject;
    t.index = c;
    // Columns are keyed by their stored name. A tag therefore stays the same however the column
    // was referenced.
    t.key = dw::to_lower(work_.columns[static_cast<size_t>(c)].name);
    return true;
  }
  for (size_t i = 0; i < work_.objects.size(); ++i) {
    if (dw::iequals(work_.objects[i].name, object)) {
      t.kind = AttributeTarget::LayoutObject;
      t.index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// Drops any existing child of this column along with its filled and deferred state before building
// anew. When no definition is found under the drop-down name, the column is left without a child.
// A new child shares the parent's transaction object when one is set.
void DataView::rebuild_child(int col) {
  children_.erase(col);
  child_filled_.erase(col);
  child_deferred_.erase(col);
  const auto& e = work_.columns[static_cast<size_t>(col)].edit;
  const dw::Definition* cd = dw::find_definition(e.dddw_name);
  if (cd == nullptr) return;
  auto child = std::make_unique<DataView>();
  child->set_definition(*cd);
  if (trans_) child->SetTransObject(*trans_);
  children_[col] = std::move(child);
}

// Returns an empty string on success, or the error text otherwise. Every item is resolved and
// checked first, and the collected applies run only after all have passed. The first failing item
// returns immediately, having changed nothing.
std::string DataView::Modify(std::string_view text) {
  std::vector<dw::Modification> mods;
  std::string error;
  if (!dw::parse_modify(text, mods, error)) return error;
  std::vector<Apply> applies;
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& m : mods) {
    AttributeTarget t;
    Field f;
    // An unknown object, an unknown attribute, or a read-only field is reported at that item's
    // column.
    if (!find_target(m.object, t) || !t.bind(*this, m.attribute, f) || !f.set)
      return dw::modify_syntax_error(m.column);
    std::string value = m.value;
    std::string expression;
    bool has_expression = false;
    auto tab = value.find('\t');
    // Only an attribute an expression may drive splits its value at the tab into a default and an
    // expression. For any other attribute, the tab stays part of the value.
    if (tab != std::string::npos && expression_attribute(m.attribute) && t.kind != AttributeTarget::None) {
      expression = value.substr(tab + 1);
      value = value.substr(0, tab);
      has_expression = true;
      if (!dw::Expression::parse(expression)) return dw::modify_syntax_error(m.column);
    }
    Apply apply;
    // A blank default with an expression keeps the stored value and only installs the expression.
    if (has_expression && dw::trim(value).empty()) {
      apply = [] {};
    } else if (!f.set(value, apply)) {
      return dw::modify_syntax_error(m.column);
    }
    std::vector<dw::AttributeExpression>* exprs =
        expression_attribute(m.attribute) ? t.expressions(*this) : nullptr;
    std::string attr = m.attribute;
    applies.push_back([apply, exprs, attr, expression, has_expression] {
      apply();
      if (exprs == nullptr) return;
      // Any earlier expression for this attribute is removed first. A plain value written to an
      // expression attribute therefore drops its expression.
      std::erase_if(*exprs, [&](const dw::AttributeExpression& x) { return x.attribute == attr; });
      if (has_expression) exprs->push_back({attr, expression});
    });
    changed.emplace_back(m.object, m.attribute);
  }
  // Applies run in item order, so when two items set the same attribute, the later one wins.
  for (auto& a : applies) a();
  expressions_.clear();
  // Observers are told only after every change is in place, so each one sees the final state. They
  // are told once per item, in order.
  for (const auto& [obj, attr] : changed)
    notify([&](DataViewObserver& o) { o.attribute_changed(obj, attr); });
  return {};
}

// Answers one line per item, joined by newlines. An item that is invalid, unknown or fails to
// evaluate yields "!".
std::string DataView::Describe(std::string_view text) const {
  auto& self = const_cast<DataView&>(*this);  // binding shares the writers' code; nothing is written
  std::string out;
  bool first = true;
  for (const auto& item : dw::parse_describe(text)) {
    if (!first) out += '\n';
    first = false;
    if (!item.valid) {
      out += '!';
      continue;
    }
    // An evaluate item runs its expression over the primary buffer at the requested row. Decimals
    // are normalized before printing.
    if (item.evaluate) {
      const dw::Expression* e = cached_expression(item.expression);
      if (e == nullptr) {
        out += '!';
        continue;
      }
      Context ctx(*this, primary_);
      bool ok = true;
      Value v = e->evaluate(ctx, item.row, &ok);
      out += ok ? (v.is_decimal() ? v.decimal().normalized().to_string() : v.to_text()) : "!";
      continue;
    }
    AttributeTarget t;
    Field f;
    if (!find_target(item.object, t) || !t.bind(self, item.attribute, f)) {
      out += '!';
      continue;
    }
    std::string value = f.get();
    if (f.empty_is_unset && value.empty()) value = "?";
    // When an expression drives the attribute, the answer becomes "default~texpression" in double
    // quotes. Only the first matching expression is shown.
    if (expression_attribute(item.attribute)) {
      if (auto* exprs = t.expressions(self)) {
        for (const auto& x : *exprs) {
          if (x.attribute == item.attribute) {
            value = "\"" + value + "~t" + x.expression + "\"";
            break;
          }
        }
      }
    }
    out += value;
  }
  return out;
}

// Builds a single item, object.attribute='value', with the value quoted so that its own quotes or
// tildes cannot end it. It returns Modify's result.
std::string DataView::set_attribute(std::string_view object, std::string_view attribute,
                                    std::string_view value) {
  std::string text(object);
  text += '.';
  text += attribute;
  text += "='";
  text += dw::quote_modify_value(value);
  text += '\'';
  return Modify(text);
}

// Whitespace in either name would let Describe read more than one item, so such input answers "!"
// at once.
std::string DataView::get_attribute(std::string_view object, std::string_view attribute) const {
  if (object.find_first_of(" \t\r\n") != std::string_view::npos ||
      attribute.find_first_of(" \t\r\n") != std::string_view::npos)
    return "!";
  return Describe(std::string(object) + "." + std::string(attribute));
}

// The view's own name is excluded, so only columns and layout objects count.
bool DataView::has_object(std::string_view name) const {
  AttributeTarget t;
  return !dw::iequals(name, "datawindow") && find_target(name, t);
}

Value DataView::attribute_value(std::string_view object, std::string_view attribute, long row) const {
  // The front end asks this for every cell it draws: the object is looked up once.
  AttributeTarget t;
  if (!find_target(object, t)) return Value();
  auto& self = const_cast<DataView&>(*this);  // binding shares the writers' code; nothing is written
  // An attribute expression takes precedence. Only the first whose name matches in any case is
  // tried. If it fails to parse or evaluate, or yields null, the stored value is used instead.
  if (const auto* exprs = t.expressions(self)) {
    for (const auto& x : *exprs) {
      if (!dw::iequals(x.attribute, attribute)) continue;
      if (const dw::Expression* parsed = cached_expression(x.expression)) {
        Context ctx(*this, primary_);
        bool ok = true;
        Value v = parsed->evaluate(ctx, row, &ok);
        if (ok && !v.is_null()) return v;
      }
      break;
    }
  }
  Field f;
  // The bind functions compare lower-case names, hence the lowering here. The expression search
  // above ignores case by itself.
  if (!t.bind(self, dw::to_lower(attribute), f)) return Value();
  std::string s = f.get();
  long n;
  // Numeric text comes back as a number and anything else as text. For example, font.height "-9"
  // gives -9, while "yes" stays a string.
  if (parse_long_text(s, n)) return Value(n);
  return Value(s);
}

}  // namespace rt
