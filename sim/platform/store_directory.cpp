#include "platform/store_directory.h"

namespace sim {

unsigned long StoreDirectory::temporaryWriter(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  // Digits, '-', digits, and nothing else: a name like it made by hand is not ours to delete.
  unsigned long pid = 0;
  size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == 0 || i >= name.size() || name[i] != '-' || i + 1 == name.size()) return 0;
  for (size_t j = i + 1; j < name.size(); ++j)
    if (name[j] < '0' || name[j] > '9' || j - i > 10) return 0;
  return pid;
}

}  // namespace sim
