#pragma once
// Gives the rollback layer the runner's stages, and the variable table its
// rollback names (before the builtin variables are registered).
void Rollback_LinkRunner();
