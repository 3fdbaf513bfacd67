// The matrix stacks through which everything draws: model-view, projection and
// texture, each with the current matrix on top. The stacks come to life with
// an identity on top at the first call, and again at the first call after
// kmGLFreeAll. Not thread-safe: only the GL thread draws.
#pragma once

#include "kazmath/mat4.h"

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

typedef unsigned int kmGLEnum;

// Chooses the stack that the calls below act on; an unknown mode is a
// programming error.
void kmGLMatrixMode(kmGLEnum mode);
// Duplicates the top of the current stack.
void kmGLPushMatrix();
// Drops the top of the current stack; popping the last matrix is a
// programming error (the stack keeps it).
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* pIn);
// top = top x pIn.
void kmGLMultMatrix(const kmMat4* pIn);
// top = top x translation / scaling / rotation (degrees about the axis).
void kmGLTranslatef(float x, float y, float z);
void kmGLScalef(float x, float y, float z);
void kmGLRotatef(float angle, float x, float y, float z);
// Copies the top of the stack of the given mode.
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
// Frees every stack; the next call starts them afresh.
void kmGLFreeAll();
