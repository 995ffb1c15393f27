// Parts that several data-view definitions are built from.
//
// The single-asset views (the information sheet with and without accessories,
// the QR labels, the record windows' asset header) all read the same thirty
// columns of Product_fixed in the same order; since a column matches its
// SELECT column by position, that list and its SELECT live here once so the
// views cannot drift apart. The sheet and the label card are each shared whole
// by two definitions that differ only in their query. Internal to
// src/dataviews/: screens reach the definitions by name only.
#pragma once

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

// The asset information sheet's form: free-form, printed with its margins,
// the asset columns and their labels in a header band of 1228 under the company
// name and title. Sets style, header band height, margins, columns and objects;
// the caller sets the rest.
void asset_sheet(rt::dw::Definition& d);

// The QR label card: free-form in pixels, a 120-pixel detail band, six labelled
// fields and the picture `p_1` for the code. Sets style, units, bands, margins,
// update table, columns and objects; the caller sets name, SELECT and arguments.
void label_card(rt::dw::Definition& d);

// A host lookup list behind a drop-down: one char(50) column, shown and stored
// alike, read-only.
rt::dw::Definition lookup_list(std::string name, std::string column, std::string select);

}  // namespace dataviews::parts
