// The user's kwinrc as any editor or program may have left it: any bytes. Adding our lone-[Alt]
// entry and taking it away again gives the file back byte for byte; a file whose Alt is the
// user's (or locked) is never written; taking our entry away leaves none of it and changes
// nothing in a file that had none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/qt/trigger/KwinrcAltEntry.h"

using kwinrc::AltEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AltEntry state = kwinrc::inspect_alt_entry(text);
  const std::optional<kwinrc::WithOurEntry> with = kwinrc::with_our_alt_entry(text);

  FUZZ_CHECK(with.has_value() == (state == AltEntry::Absent || state == AltEntry::Ours));
  if (state == AltEntry::Ours) FUZZ_CHECK(with->text == text);
  if (state == AltEntry::Absent) {
    FUZZ_CHECK(kwinrc::inspect_alt_entry(with->text) == AltEntry::Ours);
    FUZZ_CHECK(kwinrc::without_our_alt_entry(with->text, with->group_is_ours) == text);
  }
  for (const bool drop_empty_group : {false, true}) {
    const std::string without = kwinrc::without_our_alt_entry(text, drop_empty_group);
    FUZZ_CHECK(kwinrc::inspect_alt_entry(without) != AltEntry::Ours);
    if (state == AltEntry::Absent) FUZZ_CHECK(without == text);
  }
  return 0;
}
