#pragma once
// The OpenGL 4.5 core entry points the GL back end uses, loaded from the
// current context through the window layer (no loader library). Only this
// folder includes the GL headers.
#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

namespace gpu {

// X(type of the pointer, name without the "gl" prefix)
#define KK_GL_FUNCTIONS(X)                                                                       \
  X(PFNGLGETSTRINGPROC, GetString)                                                               \
  X(PFNGLGETSTRINGIPROC, GetStringi)                                                             \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                           \
  X(PFNGLGETERRORPROC, GetError)                                                                 \
  X(PFNGLGETINTERNALFORMATIVPROC, GetInternalformativ)                                           \
  X(PFNGLENABLEPROC, Enable)                                                                     \
  X(PFNGLDISABLEPROC, Disable)                                                                   \
  X(PFNGLENABLEIPROC, Enablei)                                                                   \
  X(PFNGLDISABLEIPROC, Disablei)                                                                 \
  X(PFNGLCLIPCONTROLPROC, ClipControl)                                                           \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                               \
  X(PFNGLCULLFACEPROC, CullFace)                                                                 \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                           \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                       \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                               \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                               \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                           \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                               \
  X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)                                           \
  X(PFNGLBLENDFUNCSEPARATEIPROC, BlendFuncSeparatei)                                             \
  X(PFNGLBLENDEQUATIONSEPARATEIPROC, BlendEquationSeparatei)                                     \
  X(PFNGLBLENDCOLORPROC, BlendColor)                                                             \
  X(PFNGLCOLORMASKIPROC, ColorMaski)                                                             \
  X(PFNGLSAMPLEMASKIPROC, SampleMaski)                                                           \
  X(PFNGLVIEWPORTINDEXEDFPROC, ViewportIndexedf)                                                 \
  X(PFNGLDEPTHRANGEINDEXEDPROC, DepthRangeIndexed)                                               \
  X(PFNGLSCISSORPROC, Scissor)                                                                   \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                           \
  X(PFNGLCREATETEXTURESPROC, CreateTextures)                                                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                     \
  X(PFNGLTEXTURESTORAGE2DPROC, TextureStorage2D)                                                 \
  X(PFNGLTEXTURESTORAGE2DMULTISAMPLEPROC, TextureStorage2DMultisample)                           \
  X(PFNGLTEXTURESUBIMAGE2DPROC, TextureSubImage2D)                                               \
  X(PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC, CompressedTextureSubImage2D)                           \
  X(PFNGLGETTEXTURESUBIMAGEPROC, GetTextureSubImage)                                             \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                             \
  X(PFNGLGETCOMPRESSEDTEXTURESUBIMAGEPROC, GetCompressedTextureSubImage)                         \
  X(PFNGLCLEARTEXIMAGEPROC, ClearTexImage)                                                       \
  X(PFNGLBINDTEXTUREUNITPROC, BindTextureUnit)                                                   \
  X(PFNGLTEXTUREPARAMETERIPROC, TextureParameteri)                                               \
  X(PFNGLCREATEFRAMEBUFFERSPROC, CreateFramebuffers)                                             \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                             \
  X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, NamedFramebufferTexture)                                   \
  X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC, NamedFramebufferDrawBuffers)                           \
  X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERPROC, NamedFramebufferDrawBuffer)                             \
  X(PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC, NamedFramebufferReadBuffer)                             \
  X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, CheckNamedFramebufferStatus)                           \
  X(PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetNamedFramebufferAttachmentParameteriv) \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                   \
  X(PFNGLBLITNAMEDFRAMEBUFFERPROC, BlitNamedFramebuffer)                                         \
  X(PFNGLCLEARNAMEDFRAMEBUFFERFVPROC, ClearNamedFramebufferfv)                                   \
  X(PFNGLCLEARNAMEDFRAMEBUFFERFIPROC, ClearNamedFramebufferfi)                                   \
  X(PFNGLCLEARNAMEDFRAMEBUFFERIVPROC, ClearNamedFramebufferiv)                                   \
  X(PFNGLCREATEBUFFERSPROC, CreateBuffers)                                                       \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                       \
  X(PFNGLNAMEDBUFFERSTORAGEPROC, NamedBufferStorage)                                             \
  X(PFNGLNAMEDBUFFERSUBDATAPROC, NamedBufferSubData)                                             \
  X(PFNGLMAPNAMEDBUFFERRANGEPROC, MapNamedBufferRange)                                           \
  X(PFNGLUNMAPNAMEDBUFFERPROC, UnmapNamedBuffer)                                                 \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                                                     \
  X(PFNGLCREATESHADERPROC, CreateShader)                                                         \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                         \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                                       \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                           \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                 \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                                         \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                       \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                                         \
  X(PFNGLDETACHSHADERPROC, DetachShader)                                                         \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                           \
  X(PFNGLPROGRAMPARAMETERIPROC, ProgramParameteri)                                               \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                         \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                               \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                       \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                             \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                             \
  X(PFNGLGETPROGRAMINTERFACEIVPROC, GetProgramInterfaceiv)                                       \
  X(PFNGLGETPROGRAMRESOURCEIVPROC, GetProgramResourceiv)                                         \
  X(PFNGLGETPROGRAMRESOURCENAMEPROC, GetProgramResourceName)                                     \
  X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                                           \
  X(PFNGLGETUNIFORMIVPROC, GetUniformiv)                                                         \
  X(PFNGLCREATEVERTEXARRAYSPROC, CreateVertexArrays)                                             \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                             \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                   \
  X(PFNGLENABLEVERTEXARRAYATTRIBPROC, EnableVertexArrayAttrib)                                   \
  X(PFNGLVERTEXARRAYATTRIBFORMATPROC, VertexArrayAttribFormat)                                   \
  X(PFNGLVERTEXARRAYATTRIBIFORMATPROC, VertexArrayAttribIFormat)                                 \
  X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, VertexArrayAttribBinding)                                 \
  X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, VertexArrayVertexBuffer)                                   \
  X(PFNGLCREATESAMPLERSPROC, CreateSamplers)                                                     \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                     \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                               \
  X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                                               \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                                             \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                                           \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                             \
  X(PFNGLFINISHPROC, Finish)                                                                     \
  X(PFNGLFLUSHPROC, Flush)                                                                       \
  X(PFNGLFENCESYNCPROC, FenceSync)                                                               \
  X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                                     \
  X(PFNGLDELETESYNCPROC, DeleteSync)

struct GlApi {
#define KK_GL_MEMBER(type, name) type name = nullptr;
  KK_GL_FUNCTIONS(KK_GL_MEMBER)
#undef KK_GL_MEMBER

  // Loads every entry point of the current context; false (naming the first
  // missing one in *missing) when one is absent.
  bool Load(const char** missing);
  bool HasExtension(const char* name) const;
};

}  // namespace gpu
