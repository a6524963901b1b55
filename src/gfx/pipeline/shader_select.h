#pragma once
// The shader that draws use and the uniform writes. Requests move the
// pending shader; Shader_ApplyPending is the one place the current shader
// changes, after the batch is flushed, so queued vertices keep the shader
// they were queued with. Null selects the built-in shaders.
#include <cstdint>

#include "platform/gpu/types.h"

struct Matrix44;
struct ShaderAsset;

ShaderAsset* Shader_Current();
ShaderAsset* Shader_Pending();
bool Shader_ChangePending();
int Shader_DrawTextureStage();

void Shader_SetPending(ShaderAsset* shader);
void Shader_ApplyPending();
void Shader_Set(int index);
void Shader_Reset();
void Shader_SetUniformFArgs(int argc, const double* args);
void Shader_SetUniformIArgs(int argc, const double* args);

bool Shader_SetUniformI(int handle, int n, const double values[4]);
bool Shader_SetUniformF(int handle, int n, const float values[4]);
bool Shader_SetUniformFArray(int handle, int count, const float* values);
bool Shader_SetUniformIArray(int handle, int count, const int32_t* values);
bool Shader_SetUniformMatrix(int handle, int n, const float* matrices);
void ShaderUniform_Write(ShaderAsset* shader, int handle, const void* data, int bytes);

// No shader pending or current (the shader table goes).
void Shader_ForgetSelection();

void Shader_RegisterBuiltins();

// A batch draw with a user shader current: binds its program and constants,
// gives its input layout for the vertex format and answers true; false when
// no user shader is current.
bool Shader_ApplyUserShader(int format, gpu::InputLayoutHandle* layout);
// A matrix change reaches the current user shader at once (the batch was
// flushed before the change).
void Shader_UploadMatrices(const Matrix44* matrices);
