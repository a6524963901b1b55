// The game data's string table as the interpreter reads its constants:
// entry i is at the i-th listed offset, a 32-bit length and then the text.
#include "shell/data/game_data.h"
#include "shell/data/game_image.h"

const char* GameData_String(int32_t index) {
  const GameData& data = Game_Data();
  return index >= 0 && static_cast<size_t>(index) < data.strings.size()
             ? data.strings[static_cast<size_t>(index)]
             : nullptr;
}

int32_t GameData_StringCount() {
  return static_cast<int32_t>(Game_Data().stringCount);
}

const char* GameData_StringInImage(int32_t index) {
  const GameData& data = Game_Data();
  if (index < 0 || static_cast<uint32_t>(index) >= data.stringCount) return nullptr;
  uint32_t entry = 0;
  if (!Image_U32(data.image, data.stringList + 4 * static_cast<size_t>(index), &entry)) return nullptr;
  if (entry > data.image.size() - 4) return nullptr;
  return Image_Text(data.image, entry + 4);
}
