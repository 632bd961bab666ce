// The application module: the styles, then the boot of the interface.

import "./public/stile.css";
import { avvio } from "./ui/avvio";

void avvio();
