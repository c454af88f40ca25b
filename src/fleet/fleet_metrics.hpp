// A fleet run's health for Prometheus, as node_exporter's textfile collector takes it: whether
// each drive was read, when it last was, how long it took and how much had changed, or for a
// status run the bits of its status registers; the file replaced whole or not at all.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/fleet_report.hpp"
#include "fleet/inventory.hpp"
#include "fleet/metrics_text.hpp"
#include "platform/file_system.hpp"

namespace korax {

// The file a command's metrics go to. Backup and diff share the inventory's file (the same
// families, measured the same way); a status run has a file of its own beside it, its name
// ending in "-status.prom", so that neither run takes away the other's metrics, and no series
// stands in two files (which the collector refuses).
std::string MetricsFileFor(const std::string& metrics, FleetCommand command);

// Each drive's last success, as the metrics text that the run replaces gives it; a drive that
// fails keeps it. Nothing from a text that breaks the format's rules.
std::map<std::string, double> LastSuccesses(std::string_view previous);

// The run's families, a sample per drive in the inventory's order. `now` is the wall clock in
// seconds since 1970: the last success of every drive read now.
std::vector<MetricFamily> FleetMetrics(const FleetReport& report, const Inventory& inventory,
                                       const std::map<std::string, double>& last_successes,
                                       double now);

// Reads the last successes from the file there, writes the run's metrics in its place through a
// temporary file beside it, and tells how it went.
SideOutcome WriteFleetMetrics(FileSystem& files, const std::string& path, const FleetReport& report,
                              const Inventory& inventory, double now);

}  // namespace korax
