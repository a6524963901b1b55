#include "shell/writer/container/options_chunk.h"

#include <array>
#include <string>

#include "shell/data/options_layout.h"

namespace datafile {

namespace {

constexpr uint64_t kKeptByRunner = (1ull << 27) | (1ull << 28) | (1ull << 29);

void WriteConstants(DataWriter& w, const OptionsDef& o) {
  w.U32(static_cast<uint32_t>(o.constants.size()));
  for (const auto& [name, value] : o.constants) {
    w.String(name);
    w.String(value);
  }
}

void WriteNewer(DataWriter& w, const OptionsDef& o) {
  w.I32(-1);  // any negative word marks the newer layout; -1 is the plainest
  w.I32(o.layout_version);
  w.U64(o.flags);
  w.I32(o.int_setting);
  w.U32(o.window_colour);
  w.Zeros(12);
  w.I32(o.value_36);
  w.I32(o.value_40);
  w.Zeros(8);
  w.OffsetOf(o.image);
  w.I32(o.value_56);
  WriteConstants(w, o);
}

void CheckOlderFlags(uint64_t flags) {
  uint64_t placed = kKeptByRunner;
  for (const OptionsFlagWord& f : kOptionsOlderFlagWords) placed |= 1ull << f.bit;
  if (uint64_t lost = flags & ~placed)
    throw WriterError("option flags " + std::to_string(lost) + " have no place in the older options layout");
}

void WriteOlder(DataWriter& w, const OptionsDef& o) {
  CheckOlderFlags(o.flags);
  const size_t start = w.Offset();
  w.Zeros(kOptionsOlderConstants);
  for (const OptionsFlagWord& f : kOptionsOlderFlagWords) w.PatchU32(start + f.at, (o.flags >> f.bit) & 1);
  w.PatchU32(start + kOptionsOlderIntSetting, static_cast<uint32_t>(o.int_setting));
  w.PatchU32(start + kOptionsOlderWindowColour, o.window_colour);
  w.PatchU32(start + kOptionsOlderValue36, static_cast<uint32_t>(o.value_36));
  w.PatchU32(start + kOptionsOlderValue40, static_cast<uint32_t>(o.value_40));
  w.PatchU32(start + kOptionsOlderValue56, static_cast<uint32_t>(o.value_56));
  if (o.image != DataWriter::kNoLabel) {
    DataWriter::Label image = o.image;
    w.AtFinish([start, image](DataWriter& d) {
      d.PatchU32(start + kOptionsOlderImage, static_cast<uint32_t>(d.LabelOffset(image)));
    });
  }
  WriteConstants(w, o);
}

}  // namespace

void WriteOPTN(DataWriter& w, const OptionsDef& options) {
  w.BeginChunk("OPTN");
  if (options.older_layout)
    WriteOlder(w, options);
  else
    WriteNewer(w, options);
  w.EndChunk();
}

}  // namespace datafile
