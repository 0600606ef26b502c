// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Dravik01 part writes or reads.
#ifndef DRAVIK01_H
#define DRAVIK01_H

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
sfr P2       = 0xA0;
sfr P3       = 0xB0;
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
sfr P2IO     = 0x8D;
sfr P2PU     = 0x8E;
sfr P2OD     = 0x8F;
sfr P2DB     = 0x91;
sfr P3IO     = 0x92;
sfr P3PU     = 0x93;
sfr P3OD     = 0x94;
sfr P3DB     = 0x95;
sfr PSR0     = 0x96;
sfr PSR1     = 0x97;
sfr SCCR     = 0x98;
sfr BCCR     = 0x99;
sfr IE1      = 0x9A;
sfr IE2      = 0x9B;
sfr IE3      = 0x9C;
sfr IE4      = 0x9D;
sfr IE5      = 0x9E;
sfr ADCM     = 0x9F;
sfr ADCM2    = 0xA1;
// H comes before L here, the reverse of the timer pairs below, so an sfr16 at 0xA2 would return
// the two bytes swapped. Read them as two registers and combine them in code.
sfr ADCRH    = 0xA2;
sfr ADCRL    = 0xA3;
sfr EIEDGE   = 0xA4;
sfr EIPOLA   = 0xA5;
sfr EIBOTH   = 0xA6;
sfr EIFLAG   = 0xA7;
sfr EIENAB   = 0xA9;
sfr EXTLVD   = 0xAA;
sfr I2CSCLLR = 0xAB;
sfr I2CSCLHR = 0xAC;
sfr I2CSAR   = 0xAD;
sfr I2CSAR1  = 0xAE;
sfr I2CMR    = 0xAF;
sfr SPICR    = 0xB1;
sfr SPISR    = 0xB2;
// Each timer takes eight names in the same order, and timers 0 to 2 lie exactly 8 apart: T0CR
// 0xB3, T1CR 0xBB, T2CR 0xC3.
sfr T0CR     = 0xB3;
sfr T0CR1    = 0xB4;
sfr T0DRL    = 0xB5;
sfr T0DRH    = 0xB6;
sfr PWM0PRL  = 0xB7;
sfr PWM0PRH  = 0xB8;
sfr PWM0DRL  = 0xB9;
sfr PWM0DRH  = 0xBA;
sfr T1CR     = 0xBB;
sfr T1CR1    = 0xBC;
sfr T1DRL    = 0xBD;
sfr T1DRH    = 0xBE;
sfr PWM1PRL  = 0xBF;
sfr PWM1PRH  = 0xC0;
sfr PWM1DRL  = 0xC1;
sfr PWM1DRH  = 0xC2;
sfr T2CR     = 0xC3;
sfr T2CR1    = 0xC4;
sfr T2DRL    = 0xC5;
sfr T2DRH    = 0xC6;
sfr PWM2PRL  = 0xC7;
sfr PWM2PRH  = 0xC8;
sfr PWM2DRL  = 0xC9;
sfr PWM2DRH  = 0xCA;
sfr T3CR     = 0xCB;
sfr T3CR1    = 0xCC;
sfr T3DRL    = 0xCD;
sfr T3DRH    = 0xCE;
sfr PWM3PRL  = 0xCF;
// PSW at 0xD0 separates this from PWM3PRL at 0xCF, so this pair cannot be joined as an sfr16,
// though PWM0PRL, PWM1PRL and PWM2PRL can with theirs.
sfr PWM3PRH  = 0xD1;
sfr PWM3DRL  = 0xD2;
sfr PWM3DRH  = 0xD3;
sfr UCTRL1   = 0xD4;
sfr UCTRL2   = 0xD5;
sfr UCTRL3   = 0xD6;
sfr UBAUD    = 0xD7;
sfr USTAT    = 0xD8;
sfr UDATA    = 0xD9;
sfr WDTR     = 0xDA;
sfr WDTMR    = 0xDB;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
