// definition format: stable
//
// Data-view definitions as plain data: what a DataWindow object holds in the
// painter (style, SELECT with retrieval arguments, result columns with their
// types, update rules, edit styles and layout objects), written as C++ values.
//
// Every definition is built once by a function of its own in src/dataviews/
// (one file each) and looked up by name through the registry at the bottom of
// this file, so that `DataObject = "d_x"` can switch a control at run time.
// A definition is never changed after it is built: `Modify` works on the copy
// of the attributes that each store or control keeps for itself.
//
// Example, written with the builders of this header alone (the module's own
// definitions also share their repeated parts, such as header texts and row
// colours, through src/dataviews/view_parts.h):
//
//   const rt::DwDefinition& d_product_sort_fixed() {
//     static const rt::DwDefinition def = [] {
//       using namespace rt::dw;
//       Definition d;
//       d.name = "d_product_sort_fixed";
//       d.style = Style::Grid;
//       d.select = "select lvname, lvprt, sort, id from product_sort_fixed "
//                  "order by sort asc";
//       d.update_table = "product_sort_fixed";
//       d.bands = {.header = 92, .detail = 88};
//       d.columns = {
//           char_column("lvname", 50).key().updatable().at(9, 8, 494, 72).limit(50),
//           char_column("lvprt", 50).updatable().at(512, 8, 416, 72).limit(50),
//           long_column("sort").updatable().at(937, 8, 288, 72).tab(10)
//               .align(Align::Right),
//           long_column("id").identity(),
//       };
//       for (auto& c : d.columns)
//         if (c.name != "id") c.expr("background.color", kZebra);
//       d.objects = {
//           text("lvname_t", "类别名称").band(Band::Header).at(9, 8, 494, 60)
//               .align(Align::Center),
//           text("lvprt_t", "上级类别").band(Band::Header).at(512, 8, 416, 60)
//               .align(Align::Center),
//           text("sort_t", "排序码").band(Band::Header).at(937, 8, 288, 60)
//               .align(Align::Center),
//       };
//       return d;
//     }();
//     return def;
//   }
//
// Retrieval arguments appear in the SELECT as `:name` and are bound as values
// (`?`) in the order in which they appear; an argument may appear several times.
// Result columns match the SELECT's columns by position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace rt::dw {

// Colours are the runtime's longs: red + 256 * green + 65536 * blue.
constexpr long kWindowText = 33554432;
constexpr long kButtonFace = 67108864;
constexpr long kWindowBackground = 1073741824;
constexpr long kTransparent = 536870912;
constexpr long kWhite = 16777215;
constexpr long kBlack = 0;
constexpr long kBlue = 16711680;

// The alternating row background every list of the module uses.
constexpr const char* kZebra =
    "if ( Mod(getrow(),2)=0,rgb(245,251,254),rgb(255,255,255))";

enum class Style {
  Grid,       // columns side by side under a header row, one line per row
  Tabular,    // like grid, but objects placed freely inside the detail band
  FreeForm,   // one row per detail band, objects placed freely
  Label,      // one label per row, several across a page (see LabelSettings)
  Composite,  // a print sheet built from nested reports (Object::kind Report)
  NonVisual,  // data only (stores)
};

// Positions and sizes are in the runtime's layout units or in pixels.
enum class Units { Layout, Pixels };

enum class Band { Header, Detail, Summary, Footer };

enum class Align { Left, Right, Center, Justify };

enum class ColumnType { Char, Long, Decimal, Blob };

enum class ArgType { String, Long, Decimal };

struct Argument {
  std::string name;
  ArgType type = ArgType::String;
};

struct Font {
  std::string face = "Arial";
  int height = 9;  // points
  int weight = 400;
  bool italic = false;
  bool underline = false;
  int charset = 0;  // 134 = GB2312
};

struct Bands {
  int header = 0;
  int detail = 0;
  int summary = 0;
  int footer = 0;
};

struct Margins {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct PrintSettings {
  Margins margins;
  int orientation = 0;  // 0 = printer default, 1 = landscape, 2 = portrait
  int paper_size = 0;   // 0 = printer default
  std::string document_name;
};

// Label style: one label per row, `across` labels side by side.
struct LabelSettings {
  int width = 0;
  int height = 0;
  int across = 1;
  int down = 1;
  int gap_x = 0;
  int gap_y = 0;
};

enum class EditKind {
  Edit,          // text box (with an optional mask)
  EditMask,      // masked text box
  DropDownList,  // fixed display/data pairs (`codes`)
  DropDownDw,    // drop-down of another definition (dddw_*)
  RadioButtons,  // one button per code table entry
  CheckBox,      // on/off values
};

struct CodeEntry {
  std::string display;
  std::string data;
};

struct EditStyle {
  EditKind kind = EditKind::Edit;
  int limit = 0;               // in GBK bytes; 0 = no limit
  std::string mask;            // edit mask; also the display format when set
  bool multiline = false;      // edit: several lines, wraps
  bool display_only = false;   // shown, never typed into
  bool required = false;       // a value is needed
  bool null_if_empty = false;  // an empty entry stores null
  bool auto_hscroll = true;
  bool allow_edit = false;     // drop-downs: typing a value not in the list
  std::vector<CodeEntry> codes;  // drop-down list and radio buttons
  int radio_columns = 1;       // radio buttons across
  std::string dddw_name;       // drop-down definition
  std::string dddw_display;    // column shown
  std::string dddw_data;       // column stored
  int dddw_width_percent = 100;
  std::string checkbox_text;   // check box caption
  std::string on_value;        // check box value when ticked
  std::string off_value;       // check box value when clear
};

// Attribute given by an expression that is evaluated for each row, e.g.
// {"background.color", kZebra} or {"visible", "if(p_stop='是',1,0)"}.
struct AttributeExpression {
  std::string attribute;
  std::string expression;
};

// Placement shared by columns and layout objects.
struct Geometry {
  Band band = Band::Detail;
  int x = 0;
  int y = 0;
  int width = 0;   // 0 with height 0: not placed in the layout
  int height = 0;
};

// A result column of the SELECT together with its column object in the layout
// (the runtime places each column at most once).
struct Column {
  std::string name;
  ColumnType type = ColumnType::Char;
  int size = 0;             // char(n): bytes; decimal(n): places
  std::string db_name;      // "table.column" as selected; empty: `name`
  bool is_key = false;      // part of the update key
  bool is_updatable = false;
  bool is_identity = false;  // generated by the database; read back after INSERT
  // With UpdateWhere::KeyAndUpdatable, an updatable column whose stored value
  // another user may change without touching what this view shows (a list
  // position), or that the screen itself rewrites beside the view (a
  // category's parent after a rename), is left out of the comparison.
  bool is_compared = true;
  Value initial;            // value of a new row (null: none)

  // Column object.
  Geometry geometry;
  bool visible = true;
  int tab_order = 0;        // 0 = the user cannot type into it
  bool protect = false;
  EditStyle edit;
  std::string format;       // display format; empty = "[general]"
  Align alignment = Align::Left;
  Font font;
  long color = kWindowText;
  long background_color = kTransparent;
  int border = 0;
  std::vector<AttributeExpression> expressions;

  bool placed() const { return geometry.width > 0 || geometry.height > 0; }
  // The column's name in the update table.
  std::string update_name() const;

  // Builders, for definitions written as one expression.
  Column& key() { is_key = true; return *this; }
  Column& updatable(bool on = true) { is_updatable = on; return *this; }
  Column& identity() { is_identity = true; return *this; }
  Column& uncompared() { is_compared = false; return *this; }
  Column& dbname(std::string n) { db_name = std::move(n); return *this; }
  Column& initial_value(Value v) { initial = std::move(v); return *this; }
  Column& band(Band b) { geometry.band = b; return *this; }
  Column& at(int x, int y, int w, int h) {
    geometry.x = x; geometry.y = y; geometry.width = w; geometry.height = h;
    return *this;
  }
  Column& tab(int order) { tab_order = order; return *this; }
  Column& hidden() { visible = false; return *this; }
  Column& limit(int bytes) { edit.limit = bytes; return *this; }
  Column& mask(std::string m) { edit.mask = std::move(m); return *this; }
  Column& multiline() { edit.multiline = true; return *this; }
  Column& display_only() { edit.display_only = true; return *this; }
  Column& required() { edit.required = true; return *this; }
  Column& null_if_empty() { edit.null_if_empty = true; return *this; }
  Column& fmt(std::string f) { format = std::move(f); return *this; }
  Column& align(Align a) { alignment = a; return *this; }
  Column& with_font(Font f) { font = std::move(f); return *this; }
  Column& text_color(long c) { color = c; return *this; }
  Column& background(long c) { background_color = c; return *this; }
  Column& expr(std::string attribute, std::string expression) {
    expressions.push_back({std::move(attribute), std::move(expression)});
    return *this;
  }
  // Fixed list of display/data pairs.
  Column& ddlb(std::vector<CodeEntry> codes, bool allow_edit = false) {
    edit.kind = EditKind::DropDownList;
    edit.codes = std::move(codes);
    edit.allow_edit = allow_edit;
    return *this;
  }
  // Drop-down of another definition.
  Column& dddw(std::string definition, std::string display, std::string data,
               bool allow_edit = false) {
    edit.kind = EditKind::DropDownDw;
    edit.dddw_name = std::move(definition);
    edit.dddw_display = std::move(display);
    edit.dddw_data = std::move(data);
    edit.allow_edit = allow_edit;
    return *this;
  }
  Column& radio(std::vector<CodeEntry> codes, int columns_across = 1) {
    edit.kind = EditKind::RadioButtons;
    edit.codes = std::move(codes);
    edit.radio_columns = columns_across;
    return *this;
  }
  Column& checkbox(std::string on, std::string off, std::string text = {}) {
    edit.kind = EditKind::CheckBox;
    edit.on_value = std::move(on);
    edit.off_value = std::move(off);
    edit.checkbox_text = std::move(text);
    return *this;
  }
};

Column char_column(std::string name, int bytes);
Column long_column(std::string name);
Column decimal_column(std::string name, int places);
Column blob_column(std::string name);

enum class ObjectKind {
  Text,       // `text`
  Compute,    // computed field: `text` is the expression
  Line,       // from (x, y) to (x2, y2)
  Rectangle,
  Ellipse,
  Picture,    // `text` is the file name
  Report,     // nested report: `text` is the definition, `arguments` its values
  GroupBox,
};

// A layout object other than a column.
struct Object {
  ObjectKind kind = ObjectKind::Text;
  std::string name;
  std::string text;          // see ObjectKind
  Geometry geometry;
  int x2 = 0;                // lines only
  int y2 = 0;
  bool visible = true;
  Align alignment = Align::Left;
  Font font;
  long color = kWindowText;          // text colour
  long background_color = kTransparent;
  long pen_color = kWindowText;      // lines, rectangles, frames
  int pen_width = 1;
  long brush_color = kTransparent;   // rectangle fill
  int border = 0;
  std::string format;        // computed fields: display format
  std::vector<std::string> arguments;  // nested report: expressions over the row
  std::vector<AttributeExpression> expressions;

  Object& band(Band b) { geometry.band = b; return *this; }
  Object& at(int x, int y, int w, int h) {
    geometry.x = x; geometry.y = y; geometry.width = w; geometry.height = h;
    return *this;
  }
  Object& to(int x_end, int y_end) { x2 = x_end; y2 = y_end; return *this; }
  Object& hidden() { visible = false; return *this; }
  Object& align(Align a) { alignment = a; return *this; }
  Object& with_font(Font f) { font = std::move(f); return *this; }
  Object& text_color(long c) { color = c; return *this; }
  Object& background(long c) { background_color = c; return *this; }
  Object& pen(long c, int width = 1) { pen_color = c; pen_width = width; return *this; }
  Object& brush(long c) { brush_color = c; return *this; }
  Object& fmt(std::string f) { format = std::move(f); return *this; }
  Object& args(std::vector<std::string> a) { arguments = std::move(a); return *this; }
  Object& expr(std::string attribute, std::string expression) {
    expressions.push_back({std::move(attribute), std::move(expression)});
    return *this;
  }
};

Object text(std::string name, std::string caption);
Object compute(std::string name, std::string expression);
Object line(std::string name, int x1, int y1, int x2, int y2);
Object rectangle(std::string name);
Object picture(std::string name, std::string filename = {});
Object report(std::string name, std::string definition,
              std::vector<std::string> arguments = {});
Object group_box(std::string name, std::string caption);

// What an UPDATE or DELETE of a stored row finds its row by. Whatever it
// compares, a statement that finds no row (another user changed or deleted
// it since it was read) fails the whole Update. A view that writes stored
// rows finds them as read unless the later write is meant to win (a list
// position that each user's order save writes for the rows it shows).
enum class UpdateWhere {
  Key,              // the key columns as retrieved
  KeyAndUpdatable,  // and every updatable column as retrieved: a row that
                    // another user changed in any of them is not overwritten
};

struct Definition {
  std::string name;
  Style style = Style::Grid;
  Units units = Units::Layout;

  // SELECT with `:argument` placeholders.
  std::string select;
  std::vector<Argument> arguments;
  std::vector<Column> columns;

  // Update: the table written (empty: the view never writes); the key and the
  // updatable columns are marked on the columns. A changed row is found by the
  // original value of its key columns, and with KeyAndUpdatable (the
  // default) also by the original value of every other updatable column.
  std::string update_table;
  UpdateWhere update_where = UpdateWhere::KeyAndUpdatable;

  Bands bands;
  std::vector<Object> objects;
  long color = kWindowBackground;  // the view's own background
  PrintSettings print;
  LabelSettings label;
  std::string sort;    // initial sort criteria, e.g. "sort A"
  std::string filter;  // initial filter expression

  // Lookups; -1 / nullptr when absent.
  int column_index(std::string_view column_name) const;
  const Column* find_column(std::string_view column_name) const;
  const Object* find_object(std::string_view object_name) const;
};

// Registry of definitions by name. A factory is the definition's function.
using DefinitionFactory = const Definition& (*)();

void register_definition(std::string name, DefinitionFactory factory);
// nullptr when no definition has that name.
const Definition* find_definition(std::string_view name);
std::vector<std::string> registered_definitions();

}  // namespace rt::dw

namespace rt {
using DwDefinition = dw::Definition;
}  // namespace rt
