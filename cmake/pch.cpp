// the translation unit that compiles the shared precompiled headers (cmake/pch.cmake)
