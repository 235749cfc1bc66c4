# Dear ImGui from Debian's source package, with 32-bit characters and FreeType.
# The core links no window system or GL, so headless tests use it alone.
add_library(imgui_core STATIC
  ${QV_IMGUI_DIR}/imgui.cpp
  ${QV_IMGUI_DIR}/imgui_draw.cpp
  ${QV_IMGUI_DIR}/imgui_tables.cpp
  ${QV_IMGUI_DIR}/imgui_widgets.cpp
  ${QV_IMGUI_DIR}/imgui_demo.cpp
  ${QV_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
target_include_directories(imgui_core SYSTEM PUBLIC ${QV_IMGUI_DIR} ${QV_IMGUI_DIR}/misc/freetype)
target_compile_definitions(imgui_core PUBLIC IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
target_link_libraries(imgui_core PUBLIC PkgConfig::FREETYPE)
target_compile_options(imgui_core PRIVATE -w)

add_library(imgui_backends STATIC
  ${QV_IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${QV_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends SYSTEM PUBLIC ${QV_IMGUI_DIR}/backends)
target_link_libraries(imgui_backends PUBLIC imgui_core PkgConfig::GLFW OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(imgui_backends PRIVATE -w)
