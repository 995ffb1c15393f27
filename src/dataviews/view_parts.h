// Parts that several data-view definitions are built from.
//
// The single-asset views (the information sheet with and without accessories,
// the QR labels, the record windows' asset header) all read the same thirty
// columns of Product_fixed in the same order; since a column matches its
// SELECT column by position, that list and its SELECT live here once so the
// views cannot drift apart. The sheet with accessories and the label card are
// each shared whole by two definitions that differ only in their query. The lists share their
// look (row number, header texts over their columns, alternating rows) and the
// entry forms their write rule. Internal to src/dataviews/: screens reach the
// definitions by name only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dataview/definition.h"

namespace dataviews::parts {

// "select p_id, ..., sort from Product_fixed": the thirty asset columns in the
// order of asset_columns(); a caller appends its own condition.
extern const char* const kAssetSelect;

// The thirty asset columns with their types, unplaced and without edit styles;
// `p_id` is the key.
std::vector<rt::dw::Column> asset_columns();

// The column `name` of `columns`; throws std::logic_error when there is none,
// which only a mistyped definition can cause.
rt::dw::Column& column(std::vector<rt::dw::Column>& columns, std::string_view name);

// The choice lists of the asset's fixed drop-downs (shown and stored alike).
std::vector<rt::dw::CodeEntry> add_types();            // p_addtype
std::vector<rt::dw::CodeEntry> depreciation_methods();  // p_oldtype
std::vector<rt::dw::CodeEntry> usage_states();          // p_states

// The asset information sheet's form: free-form, printed with its margins
// under the document name "固定资产详情单", the asset columns and their labels
// in a header band of 1228 under the company name and title. Sets style,
// header band height, print settings, columns and objects; the caller sets
// the rest.
void asset_sheet(rt::dw::Definition& d);

// The asset information sheet with accessories: the sheet's form, and in the
// detail band one block of eight accessory columns per accessory, with its
// labels and a closing rule. Its SELECT joins every asset with its rows of
// Product_fixed_append (one result row per accessory, none for an asset
// without accessories); a caller may append a condition. Nothing updates.
void asset_sheet_with_accessories(rt::dw::Definition& d);

// The row number that leads the register's list and the sub-record lists:
// `compute_1`, getrow() in blue, centred, at x 9, y 8, 146 wide unless told.
rt::dw::Object row_number(int height, int width = 146);

struct Header {
  std::string_view column;
  std::string_view caption;
};

// Appends a header text for each column, named after it with "_t", above it in
// the header band: as wide as the column, 60 high at `y`, centred.
void column_headers(rt::dw::Definition& d, int y, std::initializer_list<Header> headers);

// Gives every placed column the alternating row background of the lists.
void zebra_rows(rt::dw::Definition& d);

// The columns of an entry form: every column but the database-generated key
// is written, and every field has a white background.
void entry_columns(rt::dw::Definition& d);

// The asset number `num` of a record window's form, with no field: the window
// fills it in a new record. An edited record is found by its other columns as
// read, not by this one, since another user's renumbering of the asset
// carries its records along and is no edit of the record.
rt::dw::Column record_asset_number();

// The QR label card: free-form in pixels, a 120-pixel detail band, six labelled
// fields and the picture `p_1` for the code. Sets style, units, bands, margins,
// update table, columns and objects; the caller sets name, SELECT and arguments.
void label_card(rt::dw::Definition& d);

// A host lookup list behind a drop-down: one char(50) column, shown and stored
// alike, read-only.
rt::dw::Definition lookup_list(std::string name, std::string column, std::string select);

}  // namespace dataviews::parts
