#pragma once

#include <string>
#include <vector>

namespace lenticor::detail {

// The ICU locale whose collation orders maker names: the process's LC_COLLATE
// locale as set with setlocale, else the first of the LC_ALL, LC_COLLATE and
// LANG environment variables that is set; codeset and modifier are dropped.
// Empty (the root collation) when that is unset, "C" or "POSIX".
std::string collationLocaleName();

// Sorts `names` ascending by the collation of collationLocaleName(); names the
// collation holds equal keep a fixed order by their bytes.
void sortByCollation(std::vector<std::string>& names);

} // namespace lenticor::detail
