#include "files/SafeFile.h"

#include "files/NewFile.h"

std::string temporary_file_of(const std::string& name) { return name + ".part"; }

bool save_file(const std::string& name, const std::function<bool(const WriteBlock& write_block)>& write_content) {
  NewFile file(temporary_file_of(name));
  if (!file.is_open()) return false;
  const WriteBlock write_block = [&file](const void* data, std::size_t size) { return file.write(data, size); };
  return write_content(write_block) && file.replace(name);
}
