// Factory mode: the bench test sequence a card's trigger file starts instead
// of recording. Event loop thread.
#pragma once

void AppFactoryStart();
