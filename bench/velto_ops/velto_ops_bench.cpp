/*
 * Times UpdateFrameMap on a 200,000-frame project of type 1 with decimation on and frames 3, 8,
 * 13, … marked, averaged over 100 calls.
 */
#include "velto/core/project.h"
#include <chrono>
#include <cstdio>
int main(){
  velto::Project p; p.InitFrames(200000); p.OpenMode=1; p.WithDecimation=true;
  for (int f=0; f<200000; f+=5) p.Frames[f+3].Decimate = true;
  auto t0=std::chrono::steady_clock::now();
  for(int i=0;i<100;i++) p.UpdateFrameMap();
  auto t1=std::chrono::steady_clock::now();
  std::printf("%f ms\n", std::chrono::duration<double,std::milli>(t1-t0).count()/100);
}
