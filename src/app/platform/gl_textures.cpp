/*
 * Uploads RGBA images as OpenGL textures and hands out the texture name itself as Dear ImGui's id,
 * so the device keeps no table and whoever holds an id must pass it to destroy. Both methods need
 * the context current on the calling thread. create puts the 2D texture binding and the unpack
 * alignment back as it found them, whether or not the upload worked.
 */
#include "app/platform/gl_textures.hpp"

#include <GL/gl.h>

#include <cstdint>
#include <limits>

namespace qv {

namespace {

class GlTextureDevice final : public TextureDevice {
public:
    std::optional<ImTextureID> create(const RgbaImage& image) override {
        constexpr auto max_int = static_cast<std::uint32_t>(std::numeric_limits<GLsizei>::max());
        // The sizes are unsigned but GLsizei is signed: 3000000000 would turn negative in the
        // casts below.
        if (image.width > max_int || image.height > max_int) return std::nullopt;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLint unpack_alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        if (tex == 0) return std::nullopt;
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Drops errors left by earlier calls, so that the check after the upload speaks for
        // glTexImage2D alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                     0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        const bool ok = glGetError() == GL_NO_ERROR;
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (!ok) {
            glDeleteTextures(1, &tex);
            return std::nullopt;
        }
        return static_cast<ImTextureID>(tex);
    }

    void destroy(ImTextureID id) override {
        const auto tex = static_cast<GLuint>(id);
        glDeleteTextures(1, &tex);
    }
};

}  // namespace

std::unique_ptr<TextureDevice> gl_texture_device() { return std::make_unique<GlTextureDevice>(); }

}  // namespace qv
