#pragma once

#include "platform/imaging/Bitmap.h"

#include <memory>
#include <optional>
#include <string>

namespace tavrinel::Store {

// A thumbnail of the image `name` in the widgets folder, upright, its longer side at most `max`
// pixels and never enlarged; drawn at one point per pixel. Null when there is no name (the file
// system is then not touched), no group folder, or no readable image under that name. Names
// are resolved inside the widgets folder: one that would lead outside it, by its own text or
// through a symbolic link, names nothing. Nothing is cached.
std::shared_ptr<const imaging::Bitmap> image(const std::optional<std::string>& name, int max);

}  // namespace tavrinel::Store
