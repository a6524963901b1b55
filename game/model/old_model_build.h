#pragma once
// What the two older model readers share once a file has been scanned
// whole (old_model_layout.h): the texture section made into sprites, the
// part section made into part buffers and frozen vertex buffers, the rig's
// and clips' members, and the lines they print.
#include <map>
#include <string>

#include "game/common/script_struct.h"
#include "game/model/old_model_layout.h"
#include "game/model/pmf_model.h"

class IBuffer;

namespace oldmodel {

// The node list of a rig value.
RValue NodeList(const RValue& rigValue);

// A clip's member set on the clip value; update_playspeed called on it.
void SetClip(const RValue& anim, int member, const RValue& value);
void UpdatePlaySpeed(const RValue& anim);
// clip.keyframe_add(time), and the new keyframe's pose: the array of node
// transforms that the clip's grid holds for it, changed in place by the
// readers.
RValue AddKeyframe(const RValue& anim, double time);

// True for a path whose lower-cased extension is ".obj".
bool IsObjPath(const std::string& path);

// name -> sprite for the texture records: a sprite asset named after the
// model file's name, "_" and the texture's name when the game has one;
// else a sprite made from the record's pixels, or for a record without
// pixels a copy of an 8 x 8 white sprite (once per name). The scratch
// surface, white sprite and buffer are freed on every way out.
using TextureMap = std::map<std::string, double>;
TextureMap MakeTextures(const RValue& buffer, const Model& layout, const std::string& path);

// The model's mBuff, vBuff, texPack, vis and subRigIndex become new arrays
// of the parts: a fixed buffer and a frozen vertex buffer in the format per
// part, its sprite (-1 for a texture name not in the map), visibility and
// sub-rig index.
void SetParts(const RValue& target, const IBuffer* file, const Model& layout, const TextureMap& textures,
              const RValue& format);

// string(value), as the runtime's string builtin makes it.
std::string Text(const RValue& value);
// One line through show_debug_message.
void Message(const std::string& text);
// A file that ends before one of its fields: a typed read at the buffer's
// end raises the buffer's own read error, as reading the fields in turn
// meets it. A run of pixels or part bytes longer than the file ends so too,
// before anything of its size is made (a damaged size could ask for
// gigabytes).
void FailPastEnd(const RValue& buffer, IBuffer* file);

}  // namespace oldmodel
