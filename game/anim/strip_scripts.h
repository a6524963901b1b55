#pragma once
// The sample strip pmf_samplestrip: one clip played for one rig as a row of
// poses at evenly spaced clip times (one per keyframe for a clip without
// interpolation). Each frame is made by the clip the first time it is
// asked for and then kept; the frames handed out are the stored arrays
// themselves. Its four methods are stored once on the constructor's static
// object; each runs with the strip as self.
#include "game/common/script_face.h"

// The constructor (rig, anim), called with new, and the script file's binder.
TQL_SCRIPT(tql_Script_pmf_samplestrip);
TQL_SCRIPT(tql_GlobalScript_pmf_samplestrip);

// (time) a new blended sample; (time, sample, smooth) the sample filled;
// (frame) the stored frame; (time) the stored frame for a time in 0 to 1.
TQL_SCRIPT(tql_Method_pmf_samplestrip_create_sample);
TQL_SCRIPT(tql_Method_pmf_samplestrip_update_sample);
TQL_SCRIPT(tql_Method_pmf_samplestrip_get_sample);
TQL_SCRIPT(tql_Method_pmf_samplestrip_get_nearest_frame);

// The plain functions of the script file, the strip first.
TQL_SCRIPT(tql_Script_samplestrip_create);
TQL_SCRIPT(tql_Script_samplestrip_create_sample);
TQL_SCRIPT(tql_Script_samplestrip_update_sample);
TQL_SCRIPT(tql_Script_samplestrip_get_sample);
TQL_SCRIPT(tql_Script_samplestrip_get_anim);
TQL_SCRIPT(tql_Script_samplestrip_get_frame);
TQL_SCRIPT(tql_Script_samplestrip_get_rig);

// The strip section of a buffer: (buffer, strip) and (buffer). The reader
// gives a new strip with every frame filled, or -1 after a message.
TQL_SCRIPT(tql_Script_samplestrip_write_to_buffer);
TQL_SCRIPT(tql_Script_samplestrip_read_from_buffer);
