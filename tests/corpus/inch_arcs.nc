%
(Written the way an inch post writes it: arc centres first incremental, then absolute)
G20 G90 G17 G40 G49 G80 G94
G28 G91 Z0.
G90
T4 M6
S15000 M3
G0 X0. Y0.
G43 Z0.5 H4
G1 Z-0.1 F20.
G1 X1. F40.
G91.1
G3 X1.5 Y0.5 I0. J0.5
G1 Y1.5
G90.1
G3 X1. Y2. I1. J1.5
G1 X0.
G91.1
G2 X-0.5 Y1.5 I-0.5 J0.
G1 Y0.5
G90.1
G2 X0. Y0. I-0.5 J0.
G91.1
G0 Z0.5
G98 G83 X0.75 Y1. Z-0.6 R0.1 Q0.25 F10.
G80
M5
G28 G91 Z0.
G90
G0 X3. Y2.
M30
%
