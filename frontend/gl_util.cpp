/*
 * Builds GL programs and creates or deletes GL object names one at a time. A program comes out
 * linked or not at all: when a compile or link fails, the shaders and program made so far are
 * deleted and GL's log travels in a ShaderError. The delete functions serve as template arguments
 * of Name.
 */
#include "frontend/gl_util.hpp"

#include <algorithm>
#include <vector>

namespace frontend::gl {
namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // GL counts the closing NUL in the length and reports 0 when there is no log; the single
    // zeroed char then gives an empty string.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
    if (program) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    return std::string(text.data());
}

GLuint Compile(GLenum stage, const char* source, const std::string& what) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader, so it must be copied before the shader is deleted.
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw ShaderError("the " + what + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                          " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, const std::string& what) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, what);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, what);
    } catch (...) {
        // Nothing owns the vertex shader yet, so a failing fragment shader has to release it here.
        glDeleteShader(vs);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is merely marked for deletion and goes with the program, so this also
    // covers a failed link.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(program, true);
        glDeleteProgram(program);
        throw ShaderError("the " + what + " program does not link: " + log);
    }
    return program;
}

void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

GLuint NewBuffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return id;
}

GLuint NewVertexArray() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return id;
}

GLuint NewTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
}

}  // namespace frontend::gl
