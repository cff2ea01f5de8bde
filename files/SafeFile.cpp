/*
 * Portable half of the safe save: the content goes into a new file under a temporary name, which
 * then replaces the wanted one.
 */
#include "files/SafeFile.h"

#include <algorithm>

#include "files/NewFile.h"

TailToRead tail_to_read(std::size_t file_size, std::size_t limit) {
  // 10 bytes with a limit of 4 start at 6; comparing first keeps the unsigned subtraction from
  // wrapping.
  TailToRead to_read{file_size > limit ? file_size - limit : 0, FileTail()};
  to_read.tail.whole_file = to_read.start == 0;
  to_read.tail.bytes.resize(std::min(file_size, limit));
  return to_read;
}

std::string temporary_file_of(const std::string& name) { return name + ".part"; }

bool save_file(const std::string& name, const std::function<bool(const WriteBlock& write_block)>& write_content) {
  NewFile file(temporary_file_of(name));
  if (!file.is_open()) return false;
  const WriteBlock write_block = [&file](const void* data, std::size_t size) { return file.write(data, size); };
  return write_content(write_block) && file.replace(name);
}
