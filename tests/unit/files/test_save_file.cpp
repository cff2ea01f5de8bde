// Saving a whole file as one step: a save that fails after its temporary file was made keeps
// what was under the name and leaves no temporary file.
#include "support/Fixture.h"

#include <filesystem>
#include <functional>
#include <string>

#include "files/SafeFile.h"

namespace {

namespace fs = std::filesystem;

using SaveFile = VelmorixTest;

TEST_F(SaveFile, AFailedSaveKeepsWhatWasThereAndLeavesNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void()> put_in_place;  // what lies under "saved.bin" before the save
    std::function<bool(const WriteBlock&)> write_content;
    std::function<void()> expect_kept;
  };
  // Hands one block, then finds it cannot go on, as an encoder whose write failed.
  const auto one_block_then_failure = [](const WriteBlock& write_block) {
    write_block("half", 4);
    return false;
  };
  const auto whole_content = [](const WriteBlock& write_block) { return write_block("new", 3); };
  const Case cases[] = {
      {"the content stops after a block", [] { write_file("saved.bin", "old"); }, one_block_then_failure,
       [] { EXPECT_EQ(read_file("saved.bin"), "old"); }},
      {"a folder with a file in the name's place",
       [] {
         fs::create_directory("saved.bin");
         write_file("saved.bin/keep", "x");
       },
       whole_content, [] { EXPECT_EQ(read_file("saved.bin/keep"), "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("saved.bin");
    c.put_in_place();
    EXPECT_FALSE(save_file("saved.bin", c.write_content));
    c.expect_kept();
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary_file_of("saved.bin"))));
  }
}

}  // namespace
