#pragma once
// vnasim's reference tables, each made once from the code's own tables (options, devices, faults,
// the error model's ranges): the parts of --help that list them, and the same lists set for the
// manual page, whose generated blocks man/vnasim_man_tables keeps in step.
#include <string>
#include <vector>

namespace sim {

// The options, with the devices under --dut, as --help lists them.
std::string optionsHelp();
// The error model's ranges as a table with a heading line.
std::string errorRangesHelp();
std::string faultsHelp();

struct ManualTable {
  std::string name;  // the block's name in the manual page's markers
  std::string roff;
};
std::vector<ManualTable> manualTables();

}  // namespace sim
