// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Dravik02 part writes or reads.
#ifndef DRAVIK02_H
#define DRAVIK02_H

// ---- core registers ----------------------------------------------------------------------
sfr SP       = 0x81;
sfr DPL      = 0x82;
sfr DPH      = 0x83;
sfr PCON     = 0x87;
sfr PSW      = 0xD0;
sfr ACC      = 0xE0;
sfr B        = 0xF0;
sfr P0       = 0x80;
sfr P1       = 0x90;
sfr IE       = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO     = 0x84;
sfr P0PU     = 0x85;
sfr P0OD     = 0x86;
sfr P0DB     = 0x88;
sfr P1IO     = 0x89;
sfr P1PU     = 0x8A;
sfr P1OD     = 0x8B;
sfr P1DB     = 0x8C;
sfr PSR      = 0x8D;
sfr SCCR     = 0x8E;
sfr BCCR     = 0x8F;
sfr IE1      = 0x91;
sfr IE2      = 0x92;
sfr IE3      = 0x93;
sfr EIEDGE   = 0x94;
sfr EIPOLA   = 0x95;
sfr EIBOTH   = 0x96;
sfr EIFLAG   = 0x97;
sfr EIENAB   = 0x98;
sfr I2CSCLLR = 0x99;
sfr I2CSCLHR = 0x9A;
sfr I2CSAR   = 0x9B;
sfr I2CSAR1  = 0x9C;
sfr I2CMR    = 0x9D;
sfr T0CR     = 0x9E;
sfr T0CR1    = 0x9F;
sfr T0DRL    = 0xA0;
sfr T0DRH    = 0xA1;
sfr PWM0PRL  = 0xA2;
sfr PWM0PRH  = 0xA3;
sfr PWM0DRL  = 0xA4;
sfr PWM0DRH  = 0xA5;
sfr UCTRL1   = 0xA6;
sfr UCTRL2   = 0xA7;
sfr UCTRL3   = 0xA9;
sfr UBAUD    = 0xAA;
sfr USTAT    = 0xAB;
sfr UDATA    = 0xAC;
sfr WDTR     = 0xAD;
sfr WDTMR    = 0xAE;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
