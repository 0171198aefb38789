#include "intents/Intents.h"
#include "platform/widgets/BundleMain.h"
#include "timeline/TavrinelWidgetBundle.h"

int main(int argc, char** argv) {
    return widgetkit::main<tavrinel::TavrinelWidgetBundle>(argc, argv, &tavrinel::intentRegistry());
}
