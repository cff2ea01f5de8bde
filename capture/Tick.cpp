#include "app/SharedState.h"
#include "app/Unit1.h"

void TForm1::Timer1Timer(TObject*) {}
void TForm1::Label24Click(TObject*) {}
