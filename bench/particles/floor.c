/* The fill floor of the particle scene: what the GL alone costs for the
 * client's particle draw, built and run by run.py beside the client and the
 * peer. N quads of SIDE x SIDE pixels from one static vertex buffer, drawn
 * as the client's particle scene draws them: an 800x600 off-screen EGL
 * surface (pbuffer, 16-bit depth) cleared each frame, an opaque SIDE x SIDE
 * texture sampled with GL_LINEAR and clamped, white vertex colour times the
 * texture, source-alpha blending, one indexed draw, one frame in flight
 * behind an EGL fence as in the client's frame pacer. The quads move by the
 * scene's motion law, in the vertex shader from a static velocity per
 * vertex and the frame's time: from the view's middle, every direction, 40
 * to 60 px/s, gravity 10 px/s^2 downward, 1/60 s a frame. They must: while
 * the particles are close together in the first second, they fall on few of
 * the rasteriser's 64-pixel tiles, which its threads share out, and a frame
 * takes about twice as long as one of the same quads spread out (--still T
 * holds them where they are T seconds in). Prints ms/frame over 200 frames
 * after 20 warm-up frames, and the processor time per frame of the main
 * thread and of all threads.
 *
 * The options add, one at a time, a part of the work of the client's draw,
 * so each part's cost shows against the floor:
 *   --stride 24      the client's vertex (3 position floats, of which the
 *                    shader reads 2; RGBA bytes; 2 texture floats) instead
 *                    of 20 bytes without the unread float
 *   --matrix         view pixels to clip space through the 2D projection
 *                    matrix (the client's shader), not a scale and offset
 *   --index 16|32    the index type; 16-bit above 16,384 quads draws them
 *                    16,384 at a time (the default: 16 up to that count,
 *                    32 beyond, as the client)
 *   --update sub|data|orphan|double
 *                    the quads sent again each frame: glBufferSubData,
 *                    glBufferData with the quads, glBufferData(NULL) then
 *                    glBufferSubData, or glBufferSubData into the one of
 *                    two buffers the frame before did not draw from
 *   --chunk Q        Q quads a draw (16-bit indices up to 16,384), each
 *                    draw's attributes starting at its first quad
 *   --state          the program, the matrix, the texture, the blend
 *                    function and the attributes set again each frame
 * The shaders are compiled at the client's precision: highp floats and a
 * highp sampler wherever the GL's fragment stage offers highp floats
 * (glGetShaderPrecisionFormat), as the client compiles its built-in
 * programs, whose sources declare lowp and mediump and leave the sampler at
 * GLSL's lowp (engine/platform/linux/ShaderPrecision.h); this driver offers
 * it. One option compiles them as those sources declare them instead:
 *   --declared       a lowp fragment stage and sampler, lowp colour and
 *                    mediump texture coordinates out of the vertex stage:
 *                    what the client compiles only where the fragment stage
 *                    has no highp; this driver pays for each conversion, so
 *                    such a floor is slower than the client's own precision
 *                    and flatters the client beside it
 * The line printed names the precision used.
 *
 *   cc -O2 -o floor floor.c -lEGL -lGLESv2
 *   ./floor 50000 8 [--matrix] [--update sub] ...
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define WIDTH 800
#define HEIGHT 600
#define WARMUP 20
#define MEASURED 200
#define SHORT_QUADS 16384

enum { UPDATE_NONE, UPDATE_SUB, UPDATE_DATA, UPDATE_ORPHAN, UPDATE_DOUBLE };

/* The vertex shader: positions in view pixels, moved by the motion law
 * (--still: where they stand), to clip space by a scale and an offset or
 * (--matrix) by the 2D projection matrix as in the client's shader. */
static void vertex_source(char* out, size_t size, int moving, int matrix, int highp) {
    snprintf(out, size,
             "uniform mat4 CC_MVPMatrix;\n"
             "uniform float u_time;\n"
             "attribute vec4 a_position;\n"
             "attribute vec2 a_velocity;\n"
             "attribute vec2 a_texCoord;\n"
             "attribute vec4 a_color;\n"
             "varying %s vec4 v_fragmentColor;\n"
             "varying %s vec2 v_texCoord;\n"
             "void main() {\n"
             "    vec2 p = a_position.xy%s;\n"
             "    gl_Position = %s;\n"
             "    v_fragmentColor = a_color;\n"
             "    v_texCoord = a_texCoord;\n"
             "}\n",
             highp ? "highp" : "lowp", highp ? "highp" : "mediump",
             moving ? " + a_velocity * u_time + vec2(0.0, -5.0 * u_time * u_time)" : "",
             matrix ? "CC_MVPMatrix * vec4(p, 0.0, 1.0)" : "vec4(p * vec2(2.0 / 800.0, 2.0 / 600.0) - 1.0, 0.0, 1.0)");
}

/* Ahead of it: the precision statement of the floor's precision. */
static const char* fragment_body = "varying vec4 v_fragmentColor;\n"
                                   "varying vec2 v_texCoord;\n"
                                   "uniform sampler2D CC_Texture0;\n"
                                   "void main() {\n"
                                   "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
                                   "}\n";

static double clock_ms(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void fail(const char* what) {
    fprintf(stderr, "floor: %s (EGL 0x%x, GL 0x%x)\n", what, eglGetError(), glGetError());
    exit(1);
}

static GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, NULL, log);
        fprintf(stderr, "floor: shader: %s\n", log);
        exit(1);
    }
    return shader;
}

/* A new display of the surfaceless platform where there is one, else the
 * default display: off-screen either way, as the client's headless view. */
static EGLDisplay open_display(void) {
    PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (get_platform) {
        display = get_platform(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    }
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) {
            fail("no EGL display");
        }
    }
    return display;
}

/* The quads, laid out as the client's (bl, br, tl, tr), in view pixels at
 * the time given, with each vertex's velocity beside them. */
static void write_quads(unsigned char* out, float* velocity, unsigned n, int side, int stride, float at) {
    uint32_t seed = 12345u;
    const float h = side / 2.0f;
    for (unsigned i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float angle = (seed >> 8) / 16777216.0f * 6.2831853f;
        seed = seed * 1664525u + 1013904223u;
        const float speed = 40.0f + (seed >> 8) / 16777216.0f * 20.0f;
        const float vx = cosf(angle) * speed;
        const float vy = sinf(angle) * speed;
        const float x = WIDTH / 2.0f + vx * at;
        const float y = HEIGHT / 2.0f + vy * at - 0.5f * 10.0f * at * at;
        const float corner[4][4] = {
            {x - h, y - h, 0, 1}, {x + h, y - h, 1, 1}, {x - h, y + h, 0, 0}, {x + h, y + h, 1, 0}};
        for (int k = 0; k < 4; ++k) {
            unsigned char* v = out + ((size_t)i * 4 + k) * stride;
            const float pos[3] = {corner[k][0], corner[k][1], 0};
            const size_t pos_bytes = stride == 24 ? 12 : 8;
            memcpy(v, pos, pos_bytes);
            memset(v + pos_bytes, 255, 4);
            memcpy(v + pos_bytes + 4, &corner[k][2], 8);
            velocity[((size_t)i * 4 + k) * 2] = vx;
            velocity[((size_t)i * 4 + k) * 2 + 1] = vy;
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: floor N SIDE [--stride 20|24] [--matrix] [--index 16|32] "
                        "[--update sub|data|orphan|double] [--chunk Q] [--state] [--still T] [--declared]\n");
        return 2;
    }
    const unsigned n = (unsigned)strtoul(argv[1], NULL, 10);
    const int side = atoi(argv[2]);
    int stride = 20;
    int matrix = 0;
    int declared = 0;
    int index_bits = n > SHORT_QUADS ? 32 : 16;
    int update = UPDATE_NONE;
    int state = 0;
    float still = -1;
    unsigned chunk = 0;
    for (int i = 3; i < argc; ++i) {
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (!strcmp(argv[i], "--stride")) {
            stride = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--matrix")) {
            matrix = 1;
        } else if (!strcmp(argv[i], "--declared")) {
            declared = 1;
        } else if (!strcmp(argv[i], "--index")) {
            index_bits = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--update")) {
            update = !strcmp(next, "sub")      ? UPDATE_SUB
                     : !strcmp(next, "data")   ? UPDATE_DATA
                     : !strcmp(next, "orphan") ? UPDATE_ORPHAN
                     : !strcmp(next, "double") ? UPDATE_DOUBLE
                                               : -1;
            ++i;
        } else if (!strcmp(argv[i], "--chunk")) {
            chunk = (unsigned)strtoul(next, NULL, 10), ++i;
        } else if (!strcmp(argv[i], "--still")) {
            still = (float)atof(next), ++i;
        } else if (!strcmp(argv[i], "--state")) {
            state = 1;
        } else {
            update = -1;
        }
    }
    if (n == 0 || side <= 0 || (stride != 20 && stride != 24) || (index_bits != 16 && index_bits != 32) || update < 0) {
        fprintf(stderr, "floor: bad arguments\n");
        return 2;
    }

    EGLDisplay display = open_display();
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     16,
                                     EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_attribs, &config, 1, &configs) || configs == 0) {
        fail("no RGBA8 pbuffer config");
    }
    const EGLint surface_attribs[] = {EGL_WIDTH, WIDTH, EGL_HEIGHT, HEIGHT, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attribs);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        fail("no ES 2 context on the pbuffer");
    }
    eglSwapInterval(display, 0);
    PFNEGLCREATESYNCKHRPROC create_sync = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
    PFNEGLCLIENTWAITSYNCKHRPROC wait_sync = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
    PFNEGLDESTROYSYNCKHRPROC destroy_sync = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
    if (!create_sync || !wait_sync || !destroy_sync) {
        fail("no EGL fences");
    }

    /* As the client decides: highp where the fragment stage has it. */
    GLint range[2] = {0, 0};
    GLint bits = 0;
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &bits);
    const int highp = !declared && bits > 0;
    GLuint program = glCreateProgram();
    const int moving = still < 0;
    char vertex[1024];
    vertex_source(vertex, sizeof vertex, moving, matrix, highp);
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    char fragment[512];
    snprintf(fragment, sizeof fragment, "%s%s",
             highp ? "precision highp float;\nprecision highp sampler2D;\n" : "precision lowp float;\n", fragment_body);
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glBindAttribLocation(program, 3, "a_velocity");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        fail("program does not link");
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "CC_Texture0"), 0);
    /* The client's 2D projection: view pixels to clip space. */
    const GLfloat mvp[16] = {2.0f / WIDTH, 0, 0, 0, 0, 2.0f / HEIGHT, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    const GLint mvp_at = glGetUniformLocation(program, "CC_MVPMatrix");
    const GLint time_at = glGetUniformLocation(program, "u_time");
    if (matrix) {
        glUniformMatrix4fv(mvp_at, 1, GL_FALSE, mvp);
    }

    unsigned char* pixels = malloc((size_t)side * side * 4);
    for (int i = 0; i < side * side; ++i) {
        pixels[i * 4] = 255, pixels[i * 4 + 1] = 0, pixels[i * 4 + 2] = 0, pixels[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    free(pixels);

    const size_t vertex_bytes = (size_t)n * 4 * stride;
    unsigned char* quads = malloc(vertex_bytes);
    float* velocity = malloc((size_t)n * 4 * 2 * sizeof(float));
    write_quads(quads, velocity, n, side, stride, moving ? 0 : still);
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    for (int b = 0; b < (update == UPDATE_DOUBLE ? 2 : 1); ++b) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers[b]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertex_bytes, quads,
                     update == UPDATE_NONE ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    }

    /* 16-bit indices address one draw's 16,384 quads; each draw starts its
     * attributes at its first quad. */
    if (chunk > (index_bits == 16 ? SHORT_QUADS : n)) {
        fprintf(stderr, "floor: bad arguments\n");
        return 2;
    }
    const unsigned indexed = chunk ? chunk : index_bits == 16 && n > SHORT_QUADS ? SHORT_QUADS : n;
    const size_t index_bytes = (size_t)indexed * 6 * (index_bits / 8);
    void* indices = malloc(index_bytes);
    for (unsigned i = 0; i < indexed; ++i) {
        const uint32_t v[6] = {i * 4, i * 4 + 1, i * 4 + 2, i * 4 + 3, i * 4 + 2, i * 4 + 1};
        for (int k = 0; k < 6; ++k) {
            if (index_bits == 16) {
                ((uint16_t*)indices)[i * 6 + k] = (uint16_t)v[k];
            } else {
                ((uint32_t*)indices)[i * 6 + k] = v[k];
            }
        }
    }
    GLuint index_buffer = 0;
    glGenBuffers(1, &index_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)index_bytes, indices, GL_STATIC_DRAW);
    free(indices);
    const GLenum index_type = index_bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    /* The velocities stay in a buffer of their own, whatever the quads'
     * layout and upload. */
    GLuint velocity_buffer = 0;
    if (moving) {
        glGenBuffers(1, &velocity_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, velocity_buffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)n * 4 * 2 * sizeof(float)), velocity, GL_STATIC_DRAW);
        glEnableVertexAttribArray(3);
    }
    free(velocity);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0, 0, 0, 1);

    const GLsizei pos_bytes = stride == 24 ? 12 : 8;
    EGLSyncKHR pending = EGL_NO_SYNC_KHR;
    double start = 0;
    double start_main = 0;
    double start_all = 0;
    GLuint bound = 0;
    for (int frame = 0; frame <= WARMUP + MEASURED; ++frame) {
        if (frame == WARMUP) {
            start = clock_ms(CLOCK_MONOTONIC);
            start_main = clock_ms(CLOCK_THREAD_CPUTIME_ID);
            start_all = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
        } else if (frame == WARMUP + MEASURED) {
            /* The processor time of this thread (the driver's vertex work
             * and binning) and of all (with the rasteriser's threads) moves
             * less with the machine's load than the time of day. */
            printf("N=%u floor ms/frame=%.3f cpu: main %.3f all %.3f precision: %s\n", n,
                   (clock_ms(CLOCK_MONOTONIC) - start) / MEASURED,
                   (clock_ms(CLOCK_THREAD_CPUTIME_ID) - start_main) / MEASURED,
                   (clock_ms(CLOCK_PROCESS_CPUTIME_ID) - start_all) / MEASURED, highp ? "highp" : "lowp/mediump");
            break;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const GLuint vbo = buffers[update == UPDATE_DOUBLE ? frame & 1 : 0];
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (update == UPDATE_SUB || update == UPDATE_DOUBLE) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)vertex_bytes, quads);
        } else if (update == UPDATE_DATA) {
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertex_bytes, quads, GL_DYNAMIC_DRAW);
        } else if (update == UPDATE_ORPHAN) {
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertex_bytes, NULL, GL_DYNAMIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)vertex_bytes, quads);
        }
        if (moving) {
            /* The scene's particles are born in its first update and step
             * 1/60 s a frame. */
            glUniform1f(time_at, (frame + 1) / 60.0f);
        }
        if (state) {
            glUseProgram(program);
            if (matrix) {
                glUniformMatrix4fv(mvp_at, 1, GL_FALSE, mvp);
            }
            glBindTexture(GL_TEXTURE_2D, texture);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        for (unsigned first = 0; first < n; first += indexed) {
            const unsigned count = n - first < indexed ? n - first : indexed;
            if (bound != vbo || state || indexed != n) {
                const size_t at = (size_t)first * 4 * stride;
                glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (const void*)at);
                glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (const void*)(at + pos_bytes));
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (const void*)(at + pos_bytes + 4));
                if (moving) {
                    glBindBuffer(GL_ARRAY_BUFFER, velocity_buffer);
                    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, (const void*)((size_t)first * 4 * 8));
                    glBindBuffer(GL_ARRAY_BUFFER, vbo);
                }
                bound = vbo;
            }
            glDrawElements(GL_TRIANGLES, (GLsizei)count * 6, index_type, NULL);
        }
        /* One frame in flight: submit this one, then wait for the one before. */
        EGLSyncKHR fence = create_sync(display, EGL_SYNC_FENCE_KHR, NULL);
        wait_sync(display, fence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, 0);
        if (pending != EGL_NO_SYNC_KHR) {
            wait_sync(display, pending, 0, EGL_FOREVER_KHR);
            destroy_sync(display, pending);
        }
        pending = fence;
        eglSwapBuffers(display, surface);
    }
    if (glGetError() != GL_NO_ERROR) {
        fail("GL error");
    }
    if (pending != EGL_NO_SYNC_KHR) {
        wait_sync(display, pending, 0, EGL_FOREVER_KHR);
        destroy_sync(display, pending);
    }
    free(quads);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display);
    return 0;
}
