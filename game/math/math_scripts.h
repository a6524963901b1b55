#pragma once
// The scripts of the 3D math library. Quaternions are arrays [x, y, z, w]
// (scalar part at index 3); vectors [x, y, z]; a matrix is 16 reals whose
// element 4*c + r holds row r of column c of the transform of column
// vectors (columns 0 to 2 the images of the axes, 12 to 14 the
// translation); a dual quaternion is 8 reals, the rotation quaternion r in
// 0 to 3 and the dual part d = 1/2 * t * r in 4 to 7 (t the translation as a
// pure quaternion).
//
// Conventions that tie the files together, so that conversions are exact
// inverses and agree with each other:
// - A unit quaternion q rotates a point p to q p q*, right-handed (a
//   positive angle about an axis turns counter-clockwise seen from its tip).
//   Its matrix has the columns pmf_quat_get_to, _get_si and _get_up.
// - pmf_dq_multiply(A, B) applies B first, then A; a dual quaternion moves
//   a point p to r p r* + t.
// - pmf_mat_create_from_dualquat writes the rotation of r (the diagonal
//   from all four squares, as pmf_quat_get_to has it) and t;
//   pmf_dq_create_from_matrix takes the standard quaternion of the
//   rotation block (trace case when 1 + trace is above 0, else the case of
//   the largest diagonal element, x before y before z on ties), with its
//   largest component positive, so matrix -> dual quaternion -> matrix gives
//   the matrix back, and dual quaternion -> matrix -> dual quaternion gives
//   it back up to the sign of all eight values (the same transform).
// - pmf_mat_create and pmf_mat_orthogonalize keep the x axis's direction,
//   make the z axis perpendicular to it, and complete a right-handed frame
//   with y = z x x, as the columns of a quaternion's matrix are.
#include "game/common/script_face.h"

// Quaternions.
TQL_SCRIPT(tql_Script_pmf_quat_dot);
TQL_SCRIPT(tql_Script_pmf_quat_multiply);
TQL_SCRIPT(tql_Script_pmf_quat_transform_vector);
TQL_SCRIPT(tql_Script_pmf_quat_get_to);
TQL_SCRIPT(tql_Script_pmf_quat_get_si);
TQL_SCRIPT(tql_Script_pmf_quat_get_up);
TQL_SCRIPT(tql_Script_pmf_quat_get_conjugate);
TQL_SCRIPT(tql_Script_pmf_quat_create_from_matrix);
TQL_SCRIPT(tql_GlobalScript_quaternions);

// Vectors and the ray cast.
TQL_SCRIPT(tql_Script_pmf_vector_cross);
TQL_SCRIPT(tql_Script_pmf_vector_dot);
TQL_SCRIPT(tql_Script_pmf_vector_normalize);
TQL_SCRIPT(tql_Script_pmf_vector_orthogonalize);
TQL_SCRIPT(tql_Script_pmf_vector_rotate);
TQL_SCRIPT(tql_Script_pmf_cast_ray_sphere);
TQL_SCRIPT(tql_GlobalScript_vectors);

// Projection.
TQL_SCRIPT(tql_Script_mat4_ortho_LH_MO);
TQL_SCRIPT(tql_GlobalScript_mat4_ortho_LH_MO);

// Matrices.
TQL_SCRIPT(tql_Script_pmf_mat_create);
TQL_SCRIPT(tql_Script_pmf_mat_create_from_axisangle);
TQL_SCRIPT(tql_Script_pmf_mat_create_from_dualquat);
TQL_SCRIPT(tql_Script_pmf_mat_invert);
TQL_SCRIPT(tql_Script_pmf_mat_invert_fast);
TQL_SCRIPT(tql_Script_pmf_mat_orthogonalize);
TQL_SCRIPT(tql_GlobalScript_matrices);

// Dual quaternions.
TQL_SCRIPT(tql_Script_pmf_dq_create);
TQL_SCRIPT(tql_Script_pmf_dq_create_from_matrix);
TQL_SCRIPT(tql_Script_pmf_dq_duplicate);
TQL_SCRIPT(tql_Script_pmf_dq_get_conjugate);
TQL_SCRIPT(tql_Script_pmf_dq_get_translation);
TQL_SCRIPT(tql_Script_pmf_dq_get_x);
TQL_SCRIPT(tql_Script_pmf_dq_get_y);
TQL_SCRIPT(tql_Script_pmf_dq_get_z);
TQL_SCRIPT(tql_Script_pmf_dq_invert);
TQL_SCRIPT(tql_Script_pmf_dq_lerp);
TQL_SCRIPT(tql_Script_pmf_dq_multiply);
TQL_SCRIPT(tql_Script_pmf_dq_normalize);
TQL_SCRIPT(tql_Script_pmf_dq_quadratic_interpolate);
TQL_SCRIPT(tql_Script_pmf_dq_set_translation);
TQL_SCRIPT(tql_GlobalScript_dual_quaternions);

// Utility (the math half of the file; the old model readers join it with
// the model loading scripts).
TQL_SCRIPT(tql_Script_pmf_smoothstep);
TQL_SCRIPT(tql_Script_pmf_quadratic_interpolate);
TQL_SCRIPT(tql_Script_pmf_get_array_index);
TQL_SCRIPT(tql_GlobalScript_Utility);
