// The non-visual data store: a data view without a screen, as scripts create
// them for their own use (`ids_dstastore`, a tree's row store).
//
// It is an object of the runtime, so scripts can extend its events
// (`retrieveend`, `dberror`, `updatestart`, `updateend`) with `on`.
#pragma once

#include <string_view>

#include "runtime/dataview/dataview.h"
#include "runtime/core/object.h"

namespace rt {

class DataStore : public Object, public DataView {
 public:
  DataStore();
  explicit DataStore(std::string_view data_object);
  ObjectType TypeOf() const override { return ObjectType::DataStore; }

 protected:
  void raise_retrieveend(long rows) override;
  long raise_retrievestart() override;
  long raise_updatestart() override;
  void raise_updateend(long inserted, long updated, long deleted) override;
  void raise_dberror(long code, const std::string& sql, long row) override;
};

}  // namespace rt
