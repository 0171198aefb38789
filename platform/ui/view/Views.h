#pragma once

// Everything needed to write a view tree.
#include "platform/appearance/Color.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/GeometryReader.h"
#include "platform/ui/view/Group.h"
#include "platform/ui/view/Image.h"
#include "platform/ui/view/Label.h"
#include "platform/ui/view/Link.h"
#include "platform/ui/view/Shape.h"
#include "platform/ui/view/Spacer.h"
#include "platform/ui/view/Stack.h"
#include "platform/ui/view/Text.h"
#include "platform/ui/view/View.h"
