void R100Init() {}
void R100Frame() {}
