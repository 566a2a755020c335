// Small OpenGL helpers: shader programs and owned buffer, vertex-array and texture names.
// GL calls go through libepoxy; every function here needs a current GL 3.3 core context.
#pragma once
#include <epoxy/gl.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace frontend::gl {

/// A shader that does not compile or a program that does not link; the text holds GL's log.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Compiles and links a program from GLSL 330 sources. Throws ShaderError naming `what`.
[[nodiscard]] GLuint BuildProgram(const char* vertexSource, const char* fragmentSource,
                                  const std::string& what);

/// An owned GL object name, deleted with `Delete` when it goes.
template <void (*Delete)(GLuint)>
class Name {
public:
    Name() = default;
    explicit Name(GLuint id) noexcept : id_(id) {}
    ~Name() { Reset(); }
    Name(Name&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    Name& operator=(Name&& other) noexcept {
        if (this != &other) {
            Reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;

    [[nodiscard]] GLuint get() const noexcept { return id_; }
    void Reset() noexcept {
        if (id_ != 0) Delete(id_);
        id_ = 0;
    }

private:
    GLuint id_ = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);
void DeleteProgram(GLuint id);

using Buffer = Name<DeleteBuffer>;
using VertexArray = Name<DeleteVertexArray>;
using Texture = Name<DeleteTexture>;
using Framebuffer = Name<DeleteFramebuffer>;
using Renderbuffer = Name<DeleteRenderbuffer>;
using Program = Name<DeleteProgram>;

[[nodiscard]] GLuint NewBuffer();
[[nodiscard]] GLuint NewVertexArray();
[[nodiscard]] GLuint NewTexture();

}  // namespace frontend::gl
