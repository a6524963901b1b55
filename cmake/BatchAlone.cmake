# Library files compiled alone, out of the batches (see kk_batches in
# Modules.cmake): each defines a file-local function (static, or in an
# unnamed namespace) with the name of one in a file before it in its batch.
# Found by scripts/batch_names.py (run it on a configured build); a file
# added to a library that repeats a neighbour's name joins this list.
set(KK_BATCH_ALONE
  content/game/game_checks.cpp
  content/models/prop_fittings.cpp
  content/models/prop_furniture.cpp
  game/monsters/toy_step.cpp
  game/world/agreements_file.cpp
  platform/gpu/gl_shaders.cpp
  src/core/buffers/value_buffer.cpp
  src/core/code/builtin_args_objects.cpp
  src/core/code/script_builtins.cpp
  src/core/values/js_compare.cpp
  src/core/values/js_conversions.cpp
  src/core/values/js_number.cpp
  src/core/values/operators.cpp
  src/core/vm/vm_buffer.cpp
  src/core/vm/vm_instructions_fast.cpp
  src/core/vm/vm_instructions_fused.cpp
  src/core/vm/vm_instructions_stack.cpp
  src/debug/debug_controls.cpp
  src/draw/font.cpp
  src/draw/graphics_builtins.cpp
  src/draw/sprite_collision.cpp
  src/draw/text.cpp
  src/draw/texture_load_manager.cpp
  src/draw/vertex_format.cpp
  src/ds/ds_map_builtins.cpp
  src/ds/string_builtins.cpp
  src/effects/effects_manager.cpp
  src/gfx/image_jobs.cpp
  src/gfx/image_qoi.cpp
  src/gfx/state_cache.cpp
  src/input/input_builtins.cpp
  src/input/io_frame.cpp
  src/input/io_writers.cpp
  src/instance/collision/collision_tests.cpp
  src/instance/motion/mp_builtins.cpp
  src/particles/particle_effects.cpp
  src/particles/particle_system.cpp
  src/physics/physics_debug_draw.cpp
  src/physics/physics_joint_builtins.cpp
  src/physics/physics_joints.cpp
  src/physics/physics_particle_builtins.cpp
  src/rollback/rollback_players.cpp
  src/shell/builtins/os_builtins.cpp
  src/shell/data/game_data_header.cpp
  src/shell/extensions/extension_chunk.cpp
)
