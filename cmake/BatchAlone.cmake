# Library files compiled alone, out of the batches (see kk_batches in
# Modules.cmake): each defines a file-local name (static, or in an unnamed
# namespace) that one in a file before it in its batch also defines. A
# function of that name would overload the neighbour's, and a call could
# quietly take it: scripts/batch_names.py lists those (run it on a configured
# build). A variable or a type of that name fails the build.
set(KK_BATCH_ALONE
  content/game/game_checks.cpp
  content/models/prop_fittings.cpp
  content/models/prop_furniture.cpp
  platform/gpu/gl_shaders.cpp
  src/core/buffers/value_buffer.cpp
  src/core/code/builtin_args_objects.cpp
  src/core/code/builtin_variables.cpp
  src/core/code/code.cpp
  src/core/code/internal_builtins_new.cpp
  src/core/code/script.cpp
  src/core/code/script_builtins.cpp
  src/core/values/js_compare.cpp
  src/core/values/js_conversions.cpp
  src/core/values/js_number.cpp
  src/core/values/operators.cpp
  src/core/vm/vm_buffer.cpp
  src/core/vm/vm_exec.cpp
  src/core/vm/vm_fast_ops.cpp
  src/core/vm/vm_instructions_fast.cpp
  src/core/vm/vm_instructions_fused.cpp
  src/core/vm/vm_instructions_stack.cpp
  src/core/vm/vm_instructions_vars.cpp
  src/core/vm/vm_program_check.cpp
  src/debug/debug_controls.cpp
  src/debug/fps_window.cpp
  src/debug/plot.cpp
  src/debug/profiler.cpp
  src/draw/font.cpp
  src/draw/font_builtins.cpp
  src/draw/gpu_state_builtins.cpp
  src/draw/graphics_builtins.cpp
  src/draw/sprite_builtins.cpp
  src/draw/sprite_collision.cpp
  src/draw/sprite_table.cpp
  src/draw/surface_builtins.cpp
  src/draw/text.cpp
  src/draw/texture_group_builtins.cpp
  src/draw/texture_groups.cpp
  src/draw/texture_load_manager.cpp
  src/draw/vertex_format.cpp
  src/ds/csv.cpp
  src/ds/ds_grid_builtins.cpp
  src/ds/ds_map_builtins.cpp
  src/ds/string_builtins.cpp
  src/effects/effects_manager.cpp
  src/gfx/embedded_images.cpp
  src/gfx/engine_images.cpp
  src/gfx/image_jobs.cpp
  src/gfx/image_qoi.cpp
  src/gfx/state_cache.cpp
  src/gfx/texture_quads.cpp
  src/input/input_builtins.cpp
  src/input/io_frame.cpp
  src/input/io_writers.cpp
  src/instance/collision/collision_tests.cpp
  src/instance/motion/motion_planner.cpp
  src/instance/motion/mp_builtins.cpp
  src/instance/room_hooks.cpp
  src/instance/run/game_builtins.cpp
  src/instance/run/runner_state.cpp
  src/net/http_client.cpp
  src/net/packet_framing.cpp
  src/particles/particle_effects.cpp
  src/particles/particle_system.cpp
  src/physics/physics_debug_draw.cpp
  src/physics/physics_joint_builtins.cpp
  src/physics/physics_joints.cpp
  src/physics/physics_particle_builtins.cpp
  src/rollback/rollback_diff.cpp
  src/rollback/rollback_players.cpp
  src/rollback/rollback_ref_checker.cpp
  src/rollback/session/sync.cpp
  src/shell/builtins/os_builtins.cpp
  src/shell/data/game_data_header.cpp
  src/shell/data/language.cpp
  src/shell/extensions/extension_chunk.cpp
  src/shell/loop/frame_loop.cpp
  src/shell/loop/frame_pacing.cpp
  src/skeleton/skeleton_draw.cpp
  src/skeleton/skeleton_maps.cpp
)

# kk_platform holds the GPU layer's files as kk_gpu does (a module declared
# after a folder's module does not leave it): in a batch of kk_platform's,
# one would bring its neighbours along into the link, and clash there with
# kk_gpu's copies.
set(KK_BATCH_ALONE_DIRS platform/gpu/)
