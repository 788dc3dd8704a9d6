(Written the way a grbl post writes it: no program number, no line numbers, no tool length)
(offset and no cycles, the retract in machine coordinates, a dwell for the spindle.)
(T1  D=3.175 - flat end mill)
G90 G94
G17
G21
G53 G0 Z0.
(2D contour)
M3 S18000
G4 P2.
G0 X0. Y0.
G0 Z5.
G1 Z-1.5 F250.
G1 X20. F1000.
G3 X25. Y5. I0. J5.
G1 Y20.
G3 X20. Y25. I-5. J0.
G1 X0.
G1 Y0.
G0 Z5.
(spot with a dwell)
G0 X12.5 Y12.5
G1 Z-3. F200.
G4 P0.5
G0 Z5.
M5
G53 G0 Z0.
G0 X0. Y0.
M30
