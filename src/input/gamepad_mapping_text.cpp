// The runner's own mapping lines, loaded before the file and the variable.
// Each describes a layout our back end meets among raw controllers: a
// twin-stick pad with a hat, one with its d-pad on buttons, one with its
// d-pad on an axis pair, and an arcade stick.
#include "input/gamepad_mapping.h"

const char kGamepadBuiltinMappings[] =
    "# Windows\n"
    "03000000d1c000000100000000000000,Twin-Stick Pad (hat d-pad),a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:a4,righttrigger:a5,guide:b8,start:b7,leftstick:b9,rightstick:b10,"
    "dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b6,"
    "platform:Windows,\n"
    "03000000d1c000000200000000000000,Twin-Stick Pad (button d-pad),a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,rightstick:b11,dpup:b12,"
    "dpdown:b13,dpleft:b14,dpright:b15,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b8,platform:Windows,\n"
    "03000000d1c000000300000000000000,Compact Pad (axis d-pad),a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,"
    "rightshoulder:b5,start:b7,dpup:-a5,dpdown:+a5,dpleft:-a4,dpright:+a4,leftx:a0,lefty:a1,rightx:a2,"
    "righty:a3~,back:b6,platform:Windows,\n"
    "03000000d1c000000400000000000000,Arcade Stick,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:b6,righttrigger:b7,start:b9,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,back:b8,"
    "platform:Windows,\n";
