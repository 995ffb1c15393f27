// The asset sub-records subsystem's entry for the program: makes its record
// windows known by class name, so that the pane opens them by name and other
// screens could do the same without including this layer.
#pragma once

namespace subrecords {

// Registers the six record windows (accessory, document, change, repair,
// loan and return) with the host's window factory, and the data-view
// definitions they use. May be called any number of times.
void register_windows();

}  // namespace subrecords
