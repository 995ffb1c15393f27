// The data store's events (see datastore.h).
#include "runtime/dataview/datastore.h"

namespace rt {

DataStore::DataStore() { set_class_name("datastore"); }

DataStore::DataStore(std::string_view data_object) : DataStore() { SetDataObject(data_object); }

long DataStore::raise_retrievestart() {
  return has_event("retrievestart") ? TriggerEvent("retrievestart") : 0;
}

void DataStore::raise_retrieveend(long rows) {
  if (has_event("retrieveend")) TriggerEvent("retrieveend", {Value(rows)});
}

long DataStore::raise_updatestart() {
  if (!has_event("updatestart")) return 0;
  return TriggerEvent("updatestart") == 1 ? 1 : 0;
}

void DataStore::raise_updateend(long inserted, long updated, long deleted) {
  if (has_event("updateend")) TriggerEvent("updateend", {Value(inserted), Value(updated), Value(deleted)});
}

void DataStore::raise_dberror(long code, const std::string& sql, long row) {
  // The database's own message is not handed on: scripts show their own texts.
  if (has_event("dberror"))
    TriggerEvent("dberror", {Value(code), Value(std::string()), Value(sql), Value(0), Value(row)});
}

}  // namespace rt
